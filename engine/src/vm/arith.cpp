// Operators on values: arithmetic, bitwise, comparison, equality, and the conversions to
// text that operators and error messages use.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vm/vm.h"

namespace {

// Signed overflow is undefined in C++, so these three compute in unsigned arithmetic, which wraps:
// the largest integer plus 1 gives the smallest.
inline SQInteger wrap_add(SQInteger a, SQInteger b) { return (SQInteger)((SQUnsignedInteger)a + (SQUnsignedInteger)b); }
inline SQInteger wrap_sub(SQInteger a, SQInteger b) { return (SQInteger)((SQUnsignedInteger)a - (SQUnsignedInteger)b); }
inline SQInteger wrap_mul(SQInteger a, SQInteger b) { return (SQInteger)((SQUnsignedInteger)a * (SQUnsignedInteger)b); }


// Any operator other than the four listed counts as modulo, matching the default branches in
// ArithOp.
SQMetaMethod arith_mm(SQInteger op) {
    switch (op) {
    case '+': return MT_ADD;
    case '-': return MT_SUB;
    case '*': return MT_MUL;
    case '/': return MT_DIV;
    default: return MT_MODULO;
    }
}

// Number of decimal digits of u: from its bit length (log10(2) is about 1233 / 4096), corrected
// by one comparison.
size_t decimal_digits(SQUnsignedInteger u) {
    // Handled apart because 0 has a bit width of 0 and would come out as zero digits.
    if (u < 10) return 1;
    static const uint64_t kPow10[20] = {
        1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
        1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
        100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
        1000000000000000000ULL, 10000000000000000000ULL};
    unsigned bits = (unsigned)std::bit_width((uint64_t)u);
    // An estimate that is either exact or one too low. Both 999 and 1000 have 10 bits, and 12330
    // >> 12 is 3; 999 is below kPow10[3] and keeps 3 digits, while 1000 reaches it and gets 4.
    // With 64 bits t is 19, the last index of the table.
    unsigned t = bits * 1233 >> 12;
    return t + ((uint64_t)u >= kPow10[t]);
}

// Decimal text of an integer, as "%" PRId64 prints it; returns the length. The digits are
// counted first and then written in place from the last, two a step.
size_t format_integer(char *buf, SQInteger v) {
    static const char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // Negating in unsigned arithmetic also works for the smallest integer, whose magnitude does
    // not fit in SQInteger. With 64-bit integers that value needs 21 bytes in buf: the sign, 19
    // digits and the terminator.
    SQUnsignedInteger u = v < 0 ? (SQUnsignedInteger)0 - (SQUnsignedInteger)v : (SQUnsignedInteger)v;
    size_t digits = decimal_digits(u);
    size_t len = digits + (v < 0);
    // Writing runs backwards from the terminator. For -1234 len is 5: the loop puts down "34", the
    // last step "12", and d ends at buf + 1, leaving buf[0] for the sign.
    char *d = buf + len;
    *d = '\0';
    while (u > 0xFFFFFFFFu) {
        const char *pair = kPairs + 2 * (u % 100);
        u /= 100;
        *--d = pair[1];
        *--d = pair[0];
    }
    uint32_t w = (uint32_t)u;  // the rest in 32-bit arithmetic, which is cheaper
    while (w >= 100) {
        const char *pair = kPairs + 2 * (w % 100);
        w /= 100;
        *--d = pair[1];
        *--d = pair[0];
    }
    // One or two leading digits remain. For 345 the loop wrote "45" and left 3, so a single digit
    // follows; zero also ends up in the else branch and prints "0".
    if (w >= 10) {
        *--d = kPairs[2 * w + 1];
        *--d = kPairs[2 * w];
    } else {
        *--d = (char)('0' + w);
    }
    if (v < 0) buf[0] = '-';
    return len;
}

}  // namespace

// Short text of a value, without metamethods. Floats get up to 14 significant digits here against
// 6 in ToStringRaw: 1234567.0 gives "1234567" here and "1.23457e+06" there. Types other than
// strings and numbers, booleans included, give their type name.
SQString *SQVM::PrintObjVal(const SQObjectPtr &o) {
    char buf[64];
    switch (sqtype(o)) {
    case OT_STRING: return _string(o);
    case OT_INTEGER: snprintf(buf, sizeof(buf), "%" PRId64, (int64_t)_integer(o)); break;
    case OT_FLOAT: snprintf(buf, sizeof(buf), "%.14g", (double)_float(o)); break;
    default: return _sharedstate->Str(sq_typename(o));
    }
    return _sharedstate->Str(buf);
}

// Plain text of a value, with no metamethod call, so it cannot fail with a script error. ToString
// falls back on it.
void SQVM::ToStringRaw(const SQObjectPtr &o, SQObjectPtr &res) {
    char buf[96];
    switch (sqtype(o)) {
    case OT_STRING: res = o; return;
    case OT_INTEGER: res = _sharedstate->Str(buf, (SQInteger)format_integer(buf, _integer(o))); return;
    case OT_FLOAT: snprintf(buf, sizeof(buf), "%g", (double)_float(o)); break;
    case OT_BOOL: res = _sharedstate->Str(_integer(o) ? "true" : "false"); return;
    default: {
        // the address as the GNU C library prints a %p, on every platform, after a "0x" of its
        // own: the doubled "0x" and "0x(nil)" are the reference's exact text, kept on purpose
        const uintptr_t p = (uintptr_t)o._unVal.pUserPointer;
        if (p) snprintf(buf, sizeof(buf), "(%s : 0x0x%" PRIxPTR ")", sq_typename(o), p);
        else snprintf(buf, sizeof(buf), "(%s : 0x(nil))", sq_typename(o));
        break;
    }
    }
    res = _sharedstate->Str(buf);
}

// Returns false when the _tostring call itself fails, and then res is not set.
bool SQVM::ToString(const SQObjectPtr &o, SQObjectPtr &res) {
    switch (sqtype(o)) {
    case OT_TABLE: case OT_USERDATA: case OT_INSTANCE: {
        bool found = false;
        SQObjectPtr r;
        if (!CallMM1(o, MT_TOSTRING, r, found)) return false;
        if (found && sqtype(r) == OT_STRING) { res = r; return true; }
        break;  // no _tostring, or one that gave no string: the plain form
    }
    default: break;
    }
    ToStringRaw(o, res);
    return true;
}

bool SQVM::TypeOf(const SQObjectPtr &obj, SQObjectPtr &dest) {
    switch (sqtype(obj)) {
    case OT_TABLE: case OT_USERDATA: case OT_INSTANCE: {
        bool found = false;
        SQObjectPtr r;
        if (!CallMM1(obj, MT_TYPEOF, r, found)) return false;
        // Whatever _typeof returns is taken as the result, even if it is not a string; ToString,
        // in contrast, insists on one.
        if (found) { dest = r; return true; }
        break;
    }
    default: break;
    }
    dest = _sharedstate->Str(sq_typename(obj));
    return true;
}

// The text a value contributes to a concatenation when no metamethod can be involved
// (strings, numbers, booleans): false for the others. buf holds at least 64 bytes.
static bool plain_text(const SQObjectPtr &o, char *buf, const char *&p, SQInteger &len) {
    switch (sqtype(o)) {
    case OT_STRING: p = _stringval(o); len = _string(o)->_len; return true;
    case OT_INTEGER: p = buf; len = (SQInteger)format_integer(buf, _integer(o)); return true;
    // snprintf returns the full length even when it truncates, so len is right because the text
    // fits: "%g" gives at most a dozen or so characters for a double.
    case OT_FLOAT: p = buf; len = snprintf(buf, 64, "%g", (double)_float(o)); return true;
    case OT_BOOL: p = _integer(o) ? "true" : "false"; len = _integer(o) ? 4 : 5; return true;
    default: return false;
    }
}

bool SQVM::StringCat(const SQObjectPtr &str, const SQObjectPtr &obj, SQObjectPtr &dest) {
    {
        // plain operands: the pieces go straight into the result, no string for each of them
        char b1[64], b2[64];
        const char *p1, *p2;
        SQInteger l, r;
        if (plain_text(str, b1, p1, l) && plain_text(obj, b2, p2, r)) {
            // Checked before anything is built, so an oversized result takes the out-of-memory
            // path without first being allocated.
            if (l + r > SQ_MAX_STRING_LEN) sq_throw_oom();
            // With one side empty the other string is reused as it is. The type test matters: 5 +
            // "" must still build the string "5" and not hand back the integer.
            if (r == 0 && sqtype(str) == OT_STRING) { dest = str; return true; }
            if (l == 0 && sqtype(obj) == OT_STRING) { dest = obj; return true; }
            dest = _sharedstate->_stringtable.Concat(_sharedstate, p1, l, p2, r);
            return true;
        }
    }
    SQObjectPtr a, b;
    // Both conversions finish before the scratch pad is taken, because a _tostring method may run
    // script that uses the same pad. a and b keep the two strings alive until they have been
    // copied.
    if (!ToString(str, a) || !ToString(obj, b)) return false;
    SQInteger l = _string(a)->_len, r = _string(b)->_len;
    if (l + r > SQ_MAX_STRING_LEN) sq_throw_oom();
    if (r == 0) { dest = a; return true; }
    if (l == 0) { dest = b; return true; }
    SQChar *buf = _sharedstate->GetScratchPad(l + r + 1);
    memcpy(buf, _stringval(a), (size_t)l);
    memcpy(buf + l, _stringval(b), (size_t)r);
    // The length is passed explicitly, so no terminator has to be written to the pad and zero
    // bytes inside the strings survive.
    dest = SQString::Create(_sharedstate, buf, l + r);
    return true;
}

// Looks for the metamethod in the left operand alone: table + 5 can reach _add, but 5 + table ends
// in the error. The result is collected in r, so dest changes on success only.
bool SQVM::ArithMetaMethod(SQInteger op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &dest) {
    switch (sqtype(o1)) {
    case OT_TABLE: case OT_USERDATA: case OT_INSTANCE: {
        bool found = false;
        SQObjectPtr r;
        if (!CallMM2(o1, arith_mm(op), o2, r, found)) return false;
        if (found) { dest = std::move(r); return true; }
        break;
    }
    default: break;
    }
    // "on between": the reference's exact text, kept on purpose
    Raise_Error("arith op %c on between '%s' and '%s'", (int)op, sq_typename(o1), sq_typename(o2));
    return false;
}

// Tries integers, then mixed or float numbers, then concatenation, then metamethods, and the order
// decides the outcome: a table with _add plus a string is concatenated, and _add is not called.
// trg is written last, so it may be the same object as an operand, and a failed operation leaves
// it as it was.
bool SQVM::ArithOp(SQInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2) {
    SQObjectType t1 = sqtype(o1), t2 = sqtype(o2);
    if (t1 == OT_INTEGER && t2 == OT_INTEGER) {
        SQInteger a = _integer(o1), b = _integer(o2), r;
        switch (op) {
        case '+': r = wrap_add(a, b); break;
        case '-': r = wrap_sub(a, b); break;
        case '*': r = wrap_mul(a, b); break;
        case '/':
            if (b == 0) { Raise_Error("division by zero"); return false; }
            // The smallest integer divided by -1 overflows, which is undefined and traps on x86.
            // The unsigned negation wraps back to the smallest integer instead. Other divisions
            // truncate toward zero: -7 / 2 is -3.
            r = (b == -1) ? (SQInteger)(0 - (SQUnsignedInteger)a) : a / b;
            break;
        default:
            if (b == 0) { Raise_Error("modulo by zero"); return false; }
            // The remainder by -1 is 0 for any a, and skipping the division avoids the same
            // overflow. Otherwise the sign follows a: -7 % 2 is -1.
            r = (b == -1) ? 0 : a % b;
            break;
        }
        trg = r;
        return true;
    }
    if ((t1 & SQOBJECT_NUMERIC) && (t2 & SQOBJECT_NUMERIC)) {
        // One float operand is enough to make the result a float. Zero divisors raise no error
        // here, unlike with integers: IEEE arithmetic gives an infinity or a NaN. fmod takes the
        // sign of a, so -7.5 % 2 is -1.5.
        SQFloat a = tofloat(o1), b = tofloat(o2), r;
        switch (op) {
        case '+': r = a + b; break;
        case '-': r = a - b; break;
        case '*': r = a * b; break;
        case '/': r = a / b; break;
        default: r = std::fmod(a, b); break;
        }
        trg = r;
        return true;
    }
    if (op == '+' && (t1 == OT_STRING || t2 == OT_STRING)) {
        SQObjectPtr r;
        if (!StringCat(o1, o2, r)) return false;
        trg = std::move(r);
        return true;
    }
    SQObjectPtr r;
    if (!ArithMetaMethod(op, o1, o2, r)) return false;
    trg = std::move(r);
    return true;
}

// Accepts two integers and nothing else: floats are not converted and no metamethod is looked up.
bool SQVM::BitwiseOp(SQInteger op, SQObjectPtr &trg, const SQObjectPtr &o1, const SQObjectPtr &o2) {
    if (sqtype(o1) == OT_INTEGER && sqtype(o2) == OT_INTEGER) {
        SQInteger a = _integer(o1), b = _integer(o2), r;
        constexpr unsigned width = sizeof(SQInteger) * 8;
#if defined(__arm__)
        // Counts as 32-bit ARM shifts take them: the low byte, everything shifted out from
        // the width on.
        unsigned sh = (unsigned)(b & 255);
        bool out = sh >= width;
#else
        // Counts as x86 shifts take them: modulo the width.
        unsigned sh = (unsigned)(b & (width - 1));
        // The mask keeps sh below the width, so no shift here is undefined. With 64-bit integers a
        // count of 65 shifts by 1 and a count of -1 by 63. In the ARM branch with 32-bit integers,
        // 40 shifts everything out, while 256 has a low byte of 0 and shifts nothing.
        bool out = false;
#endif
        switch (op) {
        case BW_AND: r = a & b; break;
        case BW_OR: r = a | b; break;
        case BW_XOR: r = a ^ b; break;
        // The left shift works on the unsigned value, so bits may run through the sign position.
        // BW_SHIFTR copies the sign down (-8 >> 1 is -4, and a negative value shifted out entirely
        // is -1), whereas BW_USHIFTR fills with zeros.
        case BW_SHIFTL: r = out ? 0 : (SQInteger)((SQUnsignedInteger)a << sh); break;
        case BW_SHIFTR: r = out ? (a < 0 ? -1 : 0) : a >> sh; break;
        case BW_USHIFTR: r = out ? 0 : (SQInteger)((SQUnsignedInteger)a >> sh); break;
        default: Raise_Error("invalid bitwise operation"); return false;
        }
        trg = r;
        return true;
    }
    Raise_Error("bitwise op between '%s' and '%s'", sq_typename(o1), sq_typename(o2));
    return false;
}

bool SQVM::NegOp(SQObjectPtr &trg, const SQObjectPtr &o) {
    switch (sqtype(o)) {
    // Unsigned again because of the smallest integer, which has no positive counterpart and
    // negates to itself.
    case OT_INTEGER: trg = (SQInteger)(0 - (SQUnsignedInteger)_integer(o)); return true;
    case OT_FLOAT: trg = -_float(o); return true;
    case OT_TABLE: case OT_USERDATA: case OT_INSTANCE: {
        bool found = false;
        SQObjectPtr r;
        if (!CallMM1(o, MT_UNM, r, found)) return false;
        if (found) { trg = std::move(r); return true; }
        break;
    }
    default: break;
    }
    Raise_Error("attempt to negate a %s", sq_typename(o));
    return false;
}

// Adds delta, which is negative for a decrement. Values that are not numbers go through ArithOp
// with '+', so decrementing a table calls _add with -1 and not _sub, and a string "a" becomes
// "a-1".
bool SQVM::IncDec(SQObjectPtr &trg, const SQObjectPtr &o, SQInteger delta) {
    if (sqtype(o) == OT_INTEGER) { trg = wrap_add(_integer(o), delta); return true; }
    if (sqtype(o) == OT_FLOAT) { trg = _float(o) + (SQFloat)delta; return true; }
    SQObjectPtr d(delta);
    return ArithOp('+', trg, o, d);
}

// Three-way comparison whose sign carries the answer; the size of res means nothing, since strings
// give byte differences and _cmp any integer. Returns false when a _cmp call fails or gives a
// non-integer, or when the types have no order between them.
bool SQVM::ObjCmp(const SQObjectPtr &o1, const SQObjectPtr &o2, SQInteger &res) {
    SQObjectType t1 = sqtype(o1), t2 = sqtype(o2);
    if (t1 == t2) {
        // The same object or interned string needs no further look. Floats must not take this
        // shortcut: a NaN has the same bits as itself but is not equal to itself, and the float
        // case below gives 1 for it.
        if (_rawval(o1) == _rawval(o2) && t1 != OT_FLOAT && t1 != OT_INTEGER) { res = 0; return true; }
        switch (t1) {
        case OT_STRING: {
            SQInteger l1 = _string(o1)->_len, l2 = _string(o2)->_len;
            SQInteger n = l1 < l2 ? l1 : l2;
            // Bytes are compared unsigned, so those above 127 sort after ASCII whether or not char
            // is signed.
            const unsigned char *a = (const unsigned char *)_stringval(o1), *b = (const unsigned char *)_stringval(o2);
            for (SQInteger i = 0; i < n; i++) {
                if (a[i] != b[i]) { res = (SQInteger)a[i] - (SQInteger)b[i]; return true; }
            }
            // One string is a prefix of the other, and the first extra byte gives the size of the
            // result: "ab" against "abc" is -99, the reverse 99.
            res = (l1 == l2) ? 0 : (l1 < l2 ? -(SQInteger)b[n] : (SQInteger)a[n]);
            return true;
        }
        case OT_INTEGER: res = _integer(o1) < _integer(o2) ? -1 : (_integer(o1) == _integer(o2) ? 0 : 1); return true;
        case OT_FLOAT: res = _float(o1) < _float(o2) ? -1 : (_float(o1) == _float(o2) ? 0 : 1); return true;
        case OT_BOOL: res = _integer(o1) < _integer(o2) ? -1 : (_integer(o1) == _integer(o2) ? 0 : 1); return true;
        case OT_NULL: res = 0; return true;
        case OT_TABLE: case OT_USERDATA: case OT_INSTANCE: {
            if (_rawval(o1) == _rawval(o2)) { res = 0; return true; }
            bool found = false;
            SQObjectPtr r;
            // Reached when both operands have the same type, and the left one supplies _cmp. A
            // table against an instance ends in the compare error instead.
            if (!CallMM2(o1, MT_CMP, o2, r, found)) return false;
            if (found) {
                if (sqtype(r) != OT_INTEGER) { Raise_Error("_cmp must return an integer"); return false; }
                res = _integer(r);
                return true;
            }
            break;
        }
        default: break;
        }
        // Without a _cmp the order is that of the addresses: consistent while the objects live,
        // but without meaning and different from run to run.
        uintptr_t p1 = (uintptr_t)o1._unVal.pUserPointer, p2 = (uintptr_t)o2._unVal.pUserPointer;
        res = p1 < p2 ? -1 : (p1 == p2 ? 0 : 1);
        return true;
    }
    if ((t1 & SQOBJECT_NUMERIC) && (t2 & SQOBJECT_NUMERIC)) {
        // An integer against a float is compared as SQFloat, so a large integer may be rounded
        // first.
        SQFloat a = tofloat(o1), b = tofloat(o2);
        res = a < b ? -1 : (a == b ? 0 : 1);
        return true;
    }
    // Null sorts before values of other types instead of raising an error.
    if (t1 == OT_NULL) { res = -1; return true; }
    if (t2 == OT_NULL) { res = 1; return true; }
    Raise_CompareError(o1, o2);
    return false;
}

bool SQVM::CompareOp(SQInteger op, const SQObjectPtr &o1, const SQObjectPtr &o2, SQObjectPtr &res) {
    SQInteger r;
    if (sqtype(o1) == OT_INTEGER && sqtype(o2) == OT_INTEGER) {
        SQInteger a = _integer(o1), b = _integer(o2);
        // Integer pairs skip the ObjCmp call; the result has the same meaning as there.
        r = a < b ? -1 : (a == b ? 0 : 1);
    } else if (!ObjCmp(o1, o2, r)) {
        return false;
    }
    switch (op) {
    case CMP_G: res = (r > 0); return true;
    case CMP_GE: res = (r >= 0); return true;
    case CMP_L: res = (r < 0); return true;
    case CMP_LE: res = (r <= 0); return true;
    // The three-way operator hands out r itself, so "a" against "c" gives -2 and not -1.
    default: res = r; return true;
    }
}

// Equality without metamethods: _cmp is not consulted, and tables or instances are equal just when
// they are the same object. Unrelated types are unequal instead of an error, while 1 and 1.0 are
// equal. The return value is true on every path; the answer is in res.
bool SQVM::IsEqual(const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res) {
    SQObjectType t1 = sqtype(o1), t2 = sqtype(o2);
    if (t1 == t2) {
        switch (t1) {
        case OT_INTEGER: case OT_BOOL: res = _integer(o1) == _integer(o2); break;
        case OT_FLOAT: res = _float(o1) == _float(o2); break;
        case OT_NULL: res = true; break;
        // Strings are compared by address too, which relies on the string table keeping a single
        // SQString for equal texts.
        default: res = o1._unVal.pUserPointer == o2._unVal.pUserPointer; break;
        }
    } else if ((t1 & SQOBJECT_NUMERIC) && (t2 & SQOBJECT_NUMERIC)) {
        res = tofloat(o1) == tofloat(o2);
    } else {
        res = false;
    }
    return true;
}

bool SQVM::InstanceOfOp(const SQObjectPtr &o1, const SQObjectPtr &o2, bool &res) {
    if (sqtype(o2) != OT_CLASS) {
        Raise_Error("cannot apply instanceof between a %s and a %s", sq_typename(o2), sq_typename(o1));
        return false;
    }
    // A left operand that is not an instance gives false without an error; a right operand that is
    // not a class was rejected above.
    res = sqtype(o1) == OT_INSTANCE && _instance(o1)->InstanceOf(_class(o2));
    return true;
}
