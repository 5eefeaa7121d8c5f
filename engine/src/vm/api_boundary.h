// The boundary of the C API: no C++ exception (out of memory, an absurd size) leaves an API
// function. Each function that can throw is written as a function-try-block ending in
//     SQ_API_CATCH(v, value)
// which records the error in v (sq_getlasterror) and returns value: SQ_ERROR for the functions
// returning SQRESULT, NULL / -1 / false for the others. A function returning void ends in
//     SQ_API_CATCH_PUSH(v)   (it pushes a value: null is pushed in its place, the stack keeps
//                             its shape)
// or SQ_API_CATCH_VOID(v)    (it pushes nothing).
// Inside the VM (the interpreter loop, native calls, error formatting, the base library) a
// failed allocation, or a size the C++ library refuses (std::length_error), becomes the error
// "out of memory" of v through
//     try { ... } SQ_CATCH_OOM(v, statements)
// which raises it (allocating nothing) and then runs the statements, e.g. return SQ_ERROR.
#pragma once

#include <new>
#include <stdexcept>

#include "vm/vm.h"

#define SQ_CATCH_OOM(v, ...)                \
    catch (const std::bad_alloc &) {        \
        (v)->Raise_OutOfMemory();           \
        __VA_ARGS__;                        \
    }                                       \
    catch (const std::length_error &) {     \
        (v)->Raise_OutOfMemory();           \
        __VA_ARGS__;                        \
    }

// Records the exception being handled as the last error of v ("out of memory" for a failed
// allocation or an absurd size). Must be called from inside a catch block.
void sq_api_failed(HSQUIRRELVM v) noexcept;
// The same, then pushes null where the function would have pushed its result.
void sq_api_failed_push(HSQUIRRELVM v) noexcept;

#define SQ_API_CATCH(v, value) \
    catch (...) {              \
        sq_api_failed(v);      \
        return value;          \
    }
#define SQ_API_CATCH_PUSH(v) \
    catch (...) { sq_api_failed_push(v); }
#define SQ_API_CATCH_VOID(v) \
    catch (...) { sq_api_failed(v); }
