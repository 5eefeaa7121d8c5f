// libFuzzer entry for the compiled-script reader: each input is handed to sq_readclosure as a
// stream, and what loads runs in a VM set up like the programs' host, bounded by the
// instruction budget. A stream the reader accepts has been checked whole: running it must
// never read or write outside the frame, the literals or the code.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "squirrel.h"
#include "sqstdaux.h"

namespace {

void printNowhere(HSQUIRRELVM, const SQChar *, ...) {}

constexpr SQInteger kBudget = 30000;

struct Input {
    const uint8_t *pos;
    const uint8_t *end;
};

SQInteger readInput(SQUserPointer p, SQUserPointer buf, SQInteger size) {
    Input *in = static_cast<Input *>(p);
    SQInteger left = in->end - in->pos;
    if (size > left) size = left;
    if (size <= 0) return 0;
    std::memcpy(buf, in->pos, (size_t)size);
    in->pos += size;
    return size;
}

// With CORVANE_FUZZ_STATS set, the share of inputs that loaded is printed at exit.
size_t g_inputs = 0, g_loaded = 0;
void PrintStats() {
    std::fprintf(stderr, "corvane_fuzz_bytecode stats: %zu inputs, %zu loaded\n", g_inputs, g_loaded);
}
struct StatsAtExit {
    StatsAtExit() {
        if (std::getenv("CORVANE_FUZZ_STATS")) std::atexit(PrintStats);
    }
} g_stats_at_exit;

// Where the instructions of a stream are: a walk over the records as the reader reads them,
// tolerant of nothing (false when the stream is not well formed).
class Walker {
public:
    Walker(const uint8_t *d, size_t n) : _d(d), _n(n) {}
    bool Run(std::vector<size_t> &code) {
        _code = &code;
        if (_n < 18 || _d[0] != 0xFA || _d[1] != 0xFA) return false;
        std::memcpy(&_w, _d + 10, 4);
        if (_w != 4 && _w != 8) return false;
        _p = 18;
        return Func(0);
    }

private:
    const uint8_t *_d;
    size_t _n, _p = 0;
    uint32_t _w = 8;
    std::vector<size_t> *_code = nullptr;

    bool Skip(size_t k) {
        if (_n - _p < k) return false;
        _p += k;
        return true;
    }
    bool Int(int64_t &v) {
        if (_n - _p < _w) return false;
        if (_w == 8) {
            std::memcpy(&v, _d + _p, 8);
        } else {
            int32_t x;
            std::memcpy(&x, _d + _p, 4);
            v = x;
        }
        _p += _w;
        return true;
    }
    bool Obj() {
        uint32_t t;
        if (_n - _p < 4) return false;
        std::memcpy(&t, _d + _p, 4);
        _p += 4;
        int64_t len;
        switch (t) {
        case 0x01000001: return true;
        case 0x05000002: case 0x01000008: return Skip(_w);
        case 0x05000004: return Skip(4);
        case 0x08000010: return Int(len) && len >= 0 && (uint64_t)len <= _n - _p && Skip((size_t)len);
        default: return false;
        }
    }
    bool Func(int depth) {
        int64_t c[8];
        if (depth > 50 || !Skip(4) || !Obj() || !Obj() || !Skip(4)) return false;
        for (int64_t &x : c)
            if (!Int(x) || x < 0 || (uint64_t)x > _n) return false;
        if (!Skip(4)) return false;
        for (int64_t i = 0; i < c[0]; i++) if (!Obj()) return false;
        if (!Skip(4)) return false;
        for (int64_t i = 0; i < c[1]; i++) if (!Obj()) return false;
        if (!Skip(4)) return false;
        for (int64_t i = 0; i < c[2]; i++) if (!Skip(_w) || !Obj() || !Obj()) return false;
        if (!Skip(4)) return false;
        for (int64_t i = 0; i < c[3]; i++) if (!Obj() || !Skip(3 * _w)) return false;
        if (!Skip(4) || !Skip((size_t)c[4] * 2 * _w) || !Skip(4) || !Skip((size_t)c[5] * _w) || !Skip(4)) return false;
        for (int64_t i = 0; i < c[6]; i++) {
            _code->push_back(_p);
            if (!Skip(8)) return false;
        }
        if (!Skip(4)) return false;
        for (int64_t i = 0; i < c[7]; i++) if (!Func(depth + 1)) return false;
        return Skip(_w) && Skip(1) && Skip(_w);
    }
};

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max);

// Half of the mutations change one operand or opcode of one instruction of a well-formed
// stream (so that many inputs load and run), the others are libFuzzer's own.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max, unsigned int seed) {
    std::minstd_rand rng(seed);
    std::vector<size_t> code;
    if (rng() % 2 == 0 || !Walker(data, size).Run(code) || code.empty()) return LLVMFuzzerMutate(data, size, max);
    uint8_t *ins = data + code[rng() % code.size()];
    switch (rng() % 6) {
    case 0: ins[4] = (uint8_t)(rng() % 0x3D); break;                       // opcode
    case 1: ins[5] = (uint8_t)(rng() % 3 == 0 ? 0xFF : rng() % 16); break;  // arg0
    case 2: ins[6] = (uint8_t)(rng() % 16); break;                          // arg2
    case 3: ins[7] = (uint8_t)(rng() % 3 == 0 ? rng() : rng() % 8); break;  // arg3
    default: {                                                              // arg1: a small change
        uint32_t a1;  // (wraps)
        std::memcpy(&a1, ins, 4);
        a1 += (uint32_t)(rng() % 9) - 4u;
        if (rng() % 8 == 0) a1 = (uint32_t)(rng() % 32);
        std::memcpy(ins, &a1, 4);
        break;
    }
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    HSQUIRRELVM vm = sq_open(1024);
    if (!vm) return 0;
    sqstd_seterrorhandlers(vm);
    sq_setprintfunc(vm, printNowhere, printNowhere);
    sq_pushroottable(vm);
    const SQInteger top = sq_gettop(vm);
    Input in{data, data + size};
    g_inputs++;
    if (SQ_SUCCEEDED(sq_readclosure(vm, readInput, &in))) {
        g_loaded++;
        sq_setinstructionbudget(vm, kBudget);
        sq_pushroottable(vm);
        sq_call(vm, 1, SQFalse, SQTrue);
    }
    sq_settop(vm, top);
    sq_close(vm);
    return 0;
}
