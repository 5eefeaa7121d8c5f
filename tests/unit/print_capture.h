// A print/error function for test VMs that appends everything printed to one string.
#pragma once

#include <squirrel.h>

#include <cstdarg>
#include <cstdio>
#include <string>

struct PrintCapture {
    static inline std::string text;

    static void collect(HSQUIRRELVM, const SQChar *fmt, ...) {
        char buf[4096];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        text += buf;
    }
};
