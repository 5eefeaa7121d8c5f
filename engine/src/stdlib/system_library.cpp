// The system library: getenv, system, clock, time, date, remove and rename, through the C
// runtime. Public API only.
#include "sqstdsystem.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "io_internal.h"

namespace {

SQInteger sys_getenv(HSQUIRRELVM v) {
    const SQChar *name = nullptr;
    sq_getstring(v, 2, &name);
    const char *value = std::getenv(name);
    if (!value) return 0;
    sq_pushstring(v, value, -1);
    return 1;
}

// The command's status as the C runtime's system() gives it (a wait status on POSIX).
SQInteger sys_system(HSQUIRRELVM v) {
    const SQChar *cmd = nullptr;
    sq_getstring(v, 2, &cmd);
    std::fflush(nullptr);  // what the script printed comes before what the command prints
    sq_pushinteger(v, std::system(cmd));
    return 1;
}

SQInteger sys_clock(HSQUIRRELVM v) {
    sq_pushfloat(v, (SQFloat)((double)std::clock() / (double)CLOCKS_PER_SEC));
    return 1;
}

SQInteger sys_time(HSQUIRRELVM v) {
    sq_pushinteger(v, (SQInteger)std::time(nullptr));
    return 1;
}

SQInteger sys_remove(HSQUIRRELVM v) {
    const SQChar *path = nullptr;
    sq_getstring(v, 2, &path);
    if (std::remove(path) != 0) return sq_throwerror(v, "remove() failed");
    return 0;
}

SQInteger sys_rename(HSQUIRRELVM v) {
    const SQChar *from = nullptr, *to = nullptr;
    sq_getstring(v, 2, &from);
    sq_getstring(v, 3, &to);
    if (std::rename(from, to) != 0) return sq_throwerror(v, "rename() failed");
    return 0;
}

void setInteger(HSQUIRRELVM v, const SQChar *name, SQInteger value) {
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, value);
    sq_rawset(v, -3);
}

// date([time [, format]]): the time (default now) split into a table, local time unless the
// format is 'u' (UTC)
SQInteger sys_date(HSQUIRRELVM v) {
    std::time_t t = std::time(nullptr);
    SQInteger format = 'l';
    if (sq_gettop(v) > 1) {
        SQInteger it = 0;
        sq_getinteger(v, 2, &it);
        t = (std::time_t)it;
        if (sq_gettop(v) > 2) sq_getinteger(v, 3, &format);
    }
    std::tm parts{};
#ifdef _WIN32
    bool ok = (format == 'u' ? gmtime_s(&parts, &t) : localtime_s(&parts, &t)) == 0;
#else
    bool ok = (format == 'u' ? gmtime_r(&t, &parts) : localtime_r(&t, &parts)) != nullptr;
#endif
    if (!ok) return sq_throwerror(v, "crt api failure");
    sq_newtable(v);
    setInteger(v, "sec", parts.tm_sec);
    setInteger(v, "min", parts.tm_min);
    setInteger(v, "hour", parts.tm_hour);
    setInteger(v, "day", parts.tm_mday);
    setInteger(v, "month", parts.tm_mon);
    setInteger(v, "year", (SQInteger)parts.tm_year + 1900);
    setInteger(v, "wday", parts.tm_wday);
    setInteger(v, "yday", parts.tm_yday);
    return 1;
}

const SQRegFunction kSystemFunctions[] = {
    {"getenv", sys_getenv, 2, ".s"},
    {"system", sys_system, 2, ".s"},
    {"clock", sys_clock, 0, nullptr},
    {"time", sys_time, 1, nullptr},
    {"date", sys_date, -1, ".nn"},
    {"remove", sys_remove, 2, ".s"},
    {"rename", sys_rename, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT sqstd_register_systemlib(HSQUIRRELVM v) { return sqstd_registerfunctions(v, kSystemFunctions); }
