// libFuzzer entry for the regular-expression engine: the input up to its first NUL is the
// pattern, the rest the subject. Compiles, then matches, searches and reads every capture;
// a bounded step budget keeps each input short, and the checks below must always hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sqstdstring.h"
#include "stdlib/regexp_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find('\0');
    const std::string pattern = input.substr(0, split);
    const std::string subject = split == std::string::npos ? std::string() : input.substr(split + 1);
    const SQChar *error = nullptr;
    SQRex *rex = sqstd_rex_compile(pattern.c_str(), &error);
    if (!rex) {
        if (!error) std::abort();  // a refused pattern always says why
        return 0;
    }
    sqstd_rex_setstepbudget(rex, 200000);
    const char *text = subject.c_str();  // the subject's own NULs end it for match/search
    const char *begin = nullptr, *end = nullptr;
    // a whole match is also what a search finds at the start (which it never tries on "")
    const size_t textlen = std::strlen(text);
    if (sqstd_rex_match(rex, text) && textlen > 0) {
        if (!sqstd_rex_search(rex, text, &begin, &end)) {
            if (!sqstd_rex_gaveup(rex)) std::abort();
        } else if (begin != text || end != text + textlen) {
            std::abort();
        }
    }
    const char *stop = subject.data() + subject.size();
    if (sqstd_rex_searchrange(rex, subject.data(), stop, &begin, &end)) {
        if (begin < subject.data() || end < begin || end > stop) std::abort();
        const SQInteger n = sqstd_rex_getsubexpcount(rex);
        if (n < 1) std::abort();
        for (SQInteger i = 0; i < n; i++) {
            SQRexMatch m{nullptr, 0};
            if (!sqstd_rex_getsubexp(rex, i, &m)) std::abort();
            if (m.begin && (m.begin < subject.data() || m.len < 0 || m.begin + m.len > stop)) std::abort();
        }
        SQRexMatch whole{nullptr, 0};
        sqstd_rex_getsubexp(rex, 0, &whole);
        if (whole.begin != begin || whole.begin + whole.len != end) std::abort();
    }
    sqstd_rex_search(rex, text, &begin, &end);
    sqstd_rex_free(rex);
    return 0;
}
