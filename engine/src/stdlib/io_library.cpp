// sqstd_register_iolib: the I/O library's globals for scripts (the file class, the standard
// streams, dofile, loadfile, writeclosuretofile). Public API only.
#include "sqstdio.h"

#include <cstdio>

#include "io_internal.h"

namespace {

SQBool raiseErrorArg(HSQUIRRELVM v, SQInteger idx) {
    SQBool b = SQFalse;
    if (sq_gettop(v) >= idx) sq_tobool(v, idx, &b);
    return b;
}

// loadfile(path, [raiseerror]): the compiled script as a function
SQInteger io_loadfile(HSQUIRRELVM v) {
    const SQChar *path = nullptr;
    sq_getstring(v, 2, &path);
    if (SQ_FAILED(sqstd_loadfile(v, path, raiseErrorArg(v, 3)))) return SQ_ERROR;
    return 1;
}

// dofile(path, [raiseerror]): runs the script with this call's 'this'; returns what it returns
SQInteger io_dofile(HSQUIRRELVM v) {
    const SQChar *path = nullptr;
    sq_getstring(v, 2, &path);
    sq_push(v, 1);
    if (SQ_FAILED(sqstd_dofile(v, path, SQTrue, raiseErrorArg(v, 3)))) return SQ_ERROR;
    return 1;
}

// writeclosuretofile(destpath, closure)
SQInteger io_writeclosuretofile(HSQUIRRELVM v) {
    const SQChar *path = nullptr;
    sq_getstring(v, 2, &path);
    sq_push(v, 3);
    if (SQ_FAILED(sqstd_writeclosuretofile(v, path))) return SQ_ERROR;
    return 0;
}

const SQRegFunction kIoFunctions[] = {
    {"loadfile", io_loadfile, -2, ".sb"},
    {"dofile", io_dofile, -2, ".sb"},
    {"writeclosuretofile", io_writeclosuretofile, 3, ".sc"},
    {nullptr, nullptr, 0, nullptr},
};

// Adds name = the value on top to the table at -2 (pops the value).
SQRESULT setSlot(HSQUIRRELVM v, const SQChar *name) {
    sq_pushstring(v, name, -1);
    sq_push(v, -2);
    sq_remove(v, -3);
    return sq_newslot(v, -3, SQFalse);
}

}  // namespace

SQRESULT sqstd_register_iolib(HSQUIRRELVM v) {
    SQInteger top = sq_gettop(v);
    if (top < 1 || sq_gettype(v, -1) != OT_TABLE) return sq_throwerror(v, "a table is expected on top of the stack");
    bool ok = SQ_SUCCEEDED(sqstd_io_pushfileclass(v)) && SQ_SUCCEEDED(setSlot(v, "file"));
    for (const SQRegFunction *f = kIoFunctions; ok && f->name; f++) {
        sq_newclosure(v, f->f, 0);
        sq_setparamscheck(v, f->nparamscheck, f->typemask);
        sq_setnativeclosurename(v, -1, f->name);
        ok = SQ_SUCCEEDED(setSlot(v, f->name));
    }
    struct { const SQChar *name; std::FILE *stream; } streams[] = {
        {"stdout", stdout}, {"stdin", stdin}, {"stderr", stderr}};
    for (auto &s : streams) {
        if (!ok) break;
        ok = SQ_SUCCEEDED(sqstd_createfile(v, s.stream, SQFalse)) && SQ_SUCCEEDED(setSlot(v, s.name));
    }
    sq_settop(v, top);
    return ok ? SQ_OK : SQ_ERROR;
}
