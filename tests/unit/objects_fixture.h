// A bare shared state for the object-model tests: well-known strings, no VM, no base library.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "objects/sharedstate.h"

class ObjectsTest : public ::testing::Test {
public:
    SQSharedState *ss = nullptr;

    void SetUp() override {
        ss = new SQSharedState();
        static const char *const names[MT_LAST] = {
            "_add", "_sub", "_mul", "_div", "_unm", "_modulo", "_set", "_get", "_typeof", "_nexti",
            "_cmp", "_call", "_cloned", "_newslot", "_delslot", "_tostring", "_newmember", "_inherited"};
        SQTable *mm = SQTable::Create(ss, MT_LAST);
        ss->_metamethodsmap = mm;
        for (int i = 0; i < MT_LAST; i++) {
            ss->_metamethodnames[i] = ss->Str(names[i]);
            mm->NewSlot(ss->_metamethodnames[i], SQObjectPtr((SQInteger)i));
        }
        ss->_constructoridx = ss->Str("constructor");
        ss->_registry = SQTable::Create(ss, 0);
    }
    void TearDown() override { delete ss; }

    SQObjectPtr S(const char *s) { return SQObjectPtr(ss->Str(s)); }
    // prefix followed by n (appended, not "lit" + std::string: GCC 12 warns falsely on that)
    SQObjectPtr S(const char *prefix, long long n) {
        std::string s(prefix);
        s += std::to_string(n);
        return S(s.c_str());
    }
    static SQObjectPtr I(SQInteger i) { return SQObjectPtr(i); }
    SQInteger ChainLength() const {
        SQInteger n = 0;
        for (SQCollectable *c = ss->_gc_chain; c; c = c->_gcnext) n++;
        return n;
    }
};
