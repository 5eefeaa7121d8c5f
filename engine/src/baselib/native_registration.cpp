// Building native closures from registration entries for the base library's globals.
#include "baselib/base_helpers.h"

SQNativeClosure *sqb_make_native(SQSharedState *ss, const SQRegFunction &reg) {
    SQNativeClosure *nc = SQNativeClosure::Create(ss, reg.f, 0);
    nc->_name = SQObjectPtr(ss->Str(reg.name));
    if (!sq_setnativeparamscheck(nc, reg.nparamscheck, reg.typemask)) sq_setnativeparamscheck(nc, 0, nullptr);
    return nc;
}
