// array.sort([cmp]): an in-place heap sort. The children of index r are 2r and 2r + 1 (index 0
// is its own first child), and the comparator is called in a fixed sequence, so ties end up
// where they always do and a comparator that prints or counts sees the same calls every time.
#include "baselib/base_helpers.h"

namespace {

struct Comparer {
    HSQUIRRELVM v;
    SQObjectPtr func;  // null: natural order
    SQObjectPtr env;

    // Sets res to <0, 0 or >0; false on a script error.
    bool compare(const SQObjectPtr &sa, const SQObjectPtr &sb, SQInteger &res) {
        const SQObject &a = sq_realval(sa), &b = sq_realval(sb);
        if (sqtype(func) == OT_NULL) {
            if (sqtype(a) == OT_INTEGER && sqtype(b) == OT_INTEGER) {
                res = _integer(a) < _integer(b) ? -1 : (_integer(a) > _integer(b) ? 1 : 0);
                return true;
            }
            if (sqtype(sa) != OT_WEAKREF && sqtype(sb) != OT_WEAKREF) return v->ObjCmp(sa, sb, res);
            return v->ObjCmp(SQObjectPtr(a), SQObjectPtr(b), res);
        }
        const SQObject *args[2] = {&a, &b};
        SQObjectPtr out;
        if (!v->CallFromNative(func, env, args, 2, out)) return false;
        if (sqtype(out) == OT_INTEGER) res = _integer(out);
        else if (sqtype(out) == OT_FLOAT) res = sqb_float_to_int(_float(out));
        else {
            v->Raise_Error("numeric value expected as return value of the compare function");
            return false;
        }
        return true;
    }
};

// A comparator may shrink the array; the sort then stops instead of reading past its end.
bool shrunk(Comparer &c, SQArray *arr, SQInteger n) {
    if (arr->Size() >= n) return false;
    c.v->Raise_Error("array resized during sort");
    return true;
}

// Sifts x[root] down the heap that ends at bottom. False on a script error.
bool sift_down(Comparer &c, SQArray *arr, SQInteger n, SQInteger root, SQInteger bottom) {
    while (root * 2 <= bottom) {
        SQInteger child, r;
        if (root * 2 == bottom) {
            child = root * 2;
        } else {
            if (!c.compare(arr->At(root * 2), arr->At(root * 2 + 1), r) || shrunk(c, arr, n)) return false;
            child = r > 0 ? root * 2 : root * 2 + 1;
        }
        if (!c.compare(arr->At(root), arr->At(child), r) || shrunk(c, arr, n)) return false;
        if (r >= 0) return true;
        if (child == root) {
            c.v->Raise_Error("inconsistent compare function");
            return false;
        }
        arr->Swap(root, child);
        root = child;
    }
    return true;
}

}  // namespace

SQInteger sqb_array_sort(HSQUIRRELVM v) {
    {
        SQInteger n = _array(stack_get(v, 1))->Size(), work = n;
        for (SQInteger k = n; k > 1; k >>= 1) work += n;  // n log n comparisons at most
        if (!sqb_charge(v, work)) return SQ_ERROR;
    }
    SQObjectPtr self(stack_get(v, 1));
    Comparer c{v, SQObjectPtr(), v->_roottable};
    if (sq_gettop(v) > 1) c.func = stack_get(v, 2);
    SQArray *arr = _array(self);
    SQInteger n = arr->Size();
    if (n < 2) return 0;
    for (SQInteger i = n / 2; i >= 0; i--)
        if (!sift_down(c, arr, n, i, n - 1)) return SQ_ERROR;
    for (SQInteger i = n - 1; i >= 1; i--) {
        arr->Swap(0, i);
        if (!sift_down(c, arr, n, 0, i - 1)) return SQ_ERROR;
    }
    return 0;
}
