// The boundary of the C API: what an exception caught there leaves in the VM.
#include "vm/api_boundary.h"

#include <exception>
#include <new>
#include <stdexcept>

void sq_api_failed(HSQUIRRELVM v) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc &) {
        v->Raise_OutOfMemory();  // made in advance: raising it allocates nothing
        return;
    } catch (const std::length_error &) {
        v->Raise_OutOfMemory();
        return;
    } catch (...) {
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
