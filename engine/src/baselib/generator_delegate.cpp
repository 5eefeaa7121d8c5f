// Methods of generators: getstatus() ("running", "suspended" or "dead").
#include "baselib/base_helpers.h"
#include "vm/generator.h"

namespace {

// Tells scripts how far a generator has got by mapping its state to a string, which starts as
// "dead" so that only the other two states change it; the "g" mask below guarantees the cast.
SQInteger generator_getstatus(HSQUIRRELVM v) {
    const SQChar *s = "dead";
    switch (_generator(stack_get(v, 1))->_state) {
    case SQGenerator::eRunning: s = "running"; break;
    case SQGenerator::eSuspended: s = "suspended"; break;
    case SQGenerator::eDead: break;
    }
    return sqb_return(v, SQObjectPtr(sqb_ss(v)->Str(s)));
}

}  // namespace

const SQRegFunction sq_generator_delegate_funcs[] = {
    {"getstatus", generator_getstatus, 1, "g"},
    {"weakref", sqb_default_weakref, 1, nullptr},
    {"tostring", sqb_default_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};
