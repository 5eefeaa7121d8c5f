// The boundary of the C API: what an exception caught there leaves in the VM.
#include "vm/api_boundary.h"

#include <exception>

void sq_api_failed(HSQUIRRELVM v) noexcept {
    try {
        throw;
    }
    SQ_CATCH_OOM(v, return)
    catch (...) {
    }
    try {
        v->_lasterror = SQString::Create(v->_sharedstate, "internal error");
    } catch (...) {
        v->Raise_OutOfMemory();
    }
}

void sq_api_failed_push(HSQUIRRELVM v) noexcept {
    sq_api_failed(v);
    try {
        v->Push(SQObjectPtr());
    } catch (...) {
    }
}
