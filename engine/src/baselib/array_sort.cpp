// array.sort([cmp]): a stable merge sort. It works on a private copy of the elements so a
// comparator that changes the array (or answers inconsistently) cannot break it; the result
// replaces the contents only when every comparison succeeded.
#include "baselib/base_helpers.h"

#include <utility>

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
        SQObjectPtr args[2] = {a, b};
        SQObjectPtr out;
        if (!sqb_call(v, func, env, args, 2, out)) return false;
        if (sqtype(out) == OT_INTEGER) res = _integer(out);
        else if (sqtype(out) == OT_FLOAT) res = sqb_float_to_int(_float(out));
        else {
            v->Raise_Error("numeric value expected as return value of the compare function");
            return false;
        }
        return true;
    }
};

constexpr size_t kRun = 12;

// Stable insertion sort of a[lo, hi).
bool insertion_sort(Comparer &c, std::vector<SQObjectPtr> &a, size_t lo, size_t hi) {
    for (size_t i = lo + 1; i < hi; i++) {
        size_t j = i;
        while (j > lo) {
            SQInteger r;
            if (!c.compare(a[j - 1], a[j], r)) return false;
            if (r <= 0) break;
            std::swap(a[j - 1], a[j]);
            j--;
        }
    }
    return true;
}

// Merges src[lo, mid) and src[mid, hi) into dst[lo, hi); ties keep the left element first.
bool merge(Comparer &c, std::vector<SQObjectPtr> &src, std::vector<SQObjectPtr> &dst, size_t lo, size_t mid,
           size_t hi) {
    size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) {
        SQInteger r;
        if (!c.compare(src[i], src[j], r)) return false;
        if (r <= 0) dst[k++] = std::move(src[i++]);
        else dst[k++] = std::move(src[j++]);
    }
    while (i < mid) dst[k++] = std::move(src[i++]);
    while (j < hi) dst[k++] = std::move(src[j++]);
    return true;
}

bool merge_sort(Comparer &c, std::vector<SQObjectPtr> &a) {
    size_t n = a.size();
    for (size_t lo = 0; lo < n; lo += kRun)
        if (!insertion_sort(c, a, lo, lo + kRun < n ? lo + kRun : n)) return false;
    if (n <= kRun) return true;
    std::vector<SQObjectPtr> tmp(n);
    std::vector<SQObjectPtr> *src = &a, *dst = &tmp;
    for (size_t width = kRun; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = lo + width < n ? lo + width : n;
            size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            if (!merge(c, *src, *dst, lo, mid, hi)) {
                // Keep every element alive in `a` for the caller to discard.
                return false;
            }
        }
        std::swap(src, dst);
    }
    if (src != &a) a.swap(*src);
    return true;
}

}  // namespace

SQInteger sqb_array_sort(HSQUIRRELVM v) {
    SQObjectPtr self(stack_get(v, 1));
    Comparer c{v, SQObjectPtr(), v->_roottable};
    if (sq_gettop(v) > 1) c.func = stack_get(v, 2);
    std::vector<SQObjectPtr> work(_array(self)->_values);
    if (work.size() < 2) return 0;
    if (!merge_sort(c, work)) return SQ_ERROR;
    _array(self)->_values.swap(work);
    return 0;
}
