// The boundary of the C API: what an exception caught there leaves in the VM.
#include "vm/api_boundary.h"

#include <exception>
#include <new>
#include <stdexcept>

void sq_api_failed(HSQUIRRELVM v) noexcept {
    const SQChar *msg = "out of memory";
    try {
        throw;
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    } catch (...) {
        msg = "internal error";
    }
    try {
        v->_lasterror = SQString::Create(v->_sharedstate, msg);
    } catch (...) {
        v->_lasterror.Null();  // no memory even for the message
    }
}

void sq_api_failed_push(HSQUIRRELVM v) noexcept {
    sq_api_failed(v);
    try {
        v->Push(SQObjectPtr());
    } catch (...) {
    }
}
