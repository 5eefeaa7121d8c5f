// State shared by a VM and all its threads: the string table, the GC chain, the default
// delegates of the built-in types, and the well-known strings.
#pragma once

#include "objects/blockpool.h"
#include "objects/object.h"

// The intern table: open addressing with linear probing over two arrays, the strings' intern
// hashes (0 for an empty cell) and the strings. A lookup compares hashes and reads a string only
// when its hash matches; growing moves the cells without reading any string.
struct SQStringTable {
    SQBlockPool _pool;  // the blocks of short strings
    uint32_t *_hashes = nullptr;
    SQString **_strings = nullptr;
    SQUnsignedInteger _numofslots = 0;  // cells, a power of two
    SQUnsignedInteger _slotused = 0;    // strings
    SQStringTable();
    ~SQStringTable();
    SQString *Add(SQSharedState *ss, const SQChar *s, SQInteger len);
    // Interns the text a followed by b.
    SQString *Concat(SQSharedState *ss, const SQChar *a, SQInteger la, const SQChar *b, SQInteger lb);
    void Remove(SQString *s);
    // True when every string is found from its hash's first cell and the count is right. For tests.
    bool IsConsistent() const;

private:
    SQUnsignedInteger Home(uint32_t ih) const { return (SQUnsignedInteger)ih & (_numofslots - 1); }
    // The string with this text, or nullptr and in cell the empty cell where it would go.
    SQString *Find(const SQChar *s, SQInteger len, uint32_t ih, SQUnsignedInteger &cell) const;
    // Makes room for one more string (may move the cells: cell is found again); raises
    // out-of-memory when the table is full and cannot grow.
    void Reserve(uint32_t ih, SQUnsignedInteger &cell);
    // Puts a new string (its text in place) into the empty cell.
    SQString *Link(SQSharedState *ss, SQString *str, SQInteger len, uint32_t ih, SQUnsignedInteger cell);
    // False when memory is short (the table stays as it was).
    bool Resize(SQUnsignedInteger size);
    // A string's block, and giving it back (the string is destroyed).
    void *AllocString(SQInteger len);
    void FreeString(SQString *s);
    friend struct SQString;
};

struct SQSharedState {
    SQSharedState();
    ~SQSharedState();
    void Init();

    // Interns a string (len -1: up to the NUL).
    SQString *Str(const SQChar *s, SQInteger len = -1) { return _stringtable.Add(this, s, len); }

    // Cycle collection: marks from the roots (and extraroot, a value held outside any VM),
    // frees everything unreachable; returns how many objects it broke apart (those freed only
    // as a consequence are not counted). Allocates nothing.
    SQInteger CollectGarbage(SQVM *vm, const SQObject *extraroot = nullptr);
    // Like CollectGarbage, but instead of freeing them returns the unreachable objects in an
    // array (null when there are none).
    void ResurrectUnreachable(SQVM *vm, SQObjectPtr &out);
    SQInteger _gc_visited = 0;  // objects on the chain at the last collection (its work)
    // Marks a value reachable; the collector then asks it to mark what it refers to (no recursion).
    static void MarkObject(const SQObject &o);
    static void MarkCollectable(SQCollectable *c);
    // Whether the VMs' lists of open outers are roots of the mark in progress.
    static bool OpenOutersAreRoots();

    // Out of memory. The error value exists in advance, so raising it allocates nothing; a
    // reserve of memory is handed back to the allocator when an allocation fails, so that the
    // error can be reported, and the collector runs once the outermost run has ended.
    void OnOutOfMemory();
    // After a failed allocation, once no run is in progress: frees the unreachable cycles
    // (result: the value the run returns) and takes the reserve again.
    void RecoverFromOutOfMemory(SQVM *vm, const SQObject *result);
    void TakeMemoryReserve();
    SQObjectPtr _oom_error;          // the string "out of memory"
    void *_oom_reserve = nullptr;
    bool _oom_pending = false;       // an allocation failed since the last recovery
    SQInteger _nrunning = 0;         // script runs and native calls in progress, on every VM
    SQInteger _nerrorhandlers = 0;   // error handlers running (they may go deeper to report)

    // The instruction budget (sq_setinstructionbudget), shared by every VM of the state. Work
    // that is not instructions is charged to it too: bytes of new strings, elements of arrays
    // made, grown or moved, table slots, elements a native walks through, objects a collection
    // called from a script walks.
    bool _budgeton = false;
    SQInteger _budget = 0;
    void Charge(SQInteger work) {
        if (_budgeton) _budget -= work;
    }

    // Scratch buffer for natives and for formatting (grows, never shrinks).
    SQChar *GetScratchPad(SQInteger size);

    // Index of a metamethod name (e.g. "_add"), or -1.
    SQInteger GetMetaMethodIdxByName(const SQObjectPtr &name);

    SQStringTable _stringtable;
    SQCollectable *_gc_chain = nullptr;

    SQObjectPtr _metamethodnames[MT_LAST];  // "_add", "_sub", ...
    SQObjectPtr _metamethodsmap;            // table: name -> MT_ index
    SQObjectPtr _registry;
    SQObjectPtr _consts;
    SQObjectPtr _constructoridx;            // the string "constructor"
    SQObjectPtr _root_vm;                   // the VM sq_open returned
    SQObjectPtr _refs_table;                // sq_addref'd objects -> count (a GC root)

    // Default delegates: the methods every value of a type has (t.len(), "s".slice(), ...).
    SQObjectPtr _table_default_delegate;
    SQObjectPtr _array_default_delegate;
    SQObjectPtr _string_default_delegate;
    SQObjectPtr _number_default_delegate;
    SQObjectPtr _generator_default_delegate;
    SQObjectPtr _closure_default_delegate;
    SQObjectPtr _thread_default_delegate;
    SQObjectPtr _class_default_delegate;
    SQObjectPtr _instance_default_delegate;
    SQObjectPtr _weakref_default_delegate;

    SQCOMPILERERROR _compilererrorhandler = nullptr;
    SQPRINTFUNCTION _printfunc = nullptr;
    SQPRINTFUNCTION _errorfunc = nullptr;
    bool _debuginfo = false;
    bool _notifyallexceptions = false;
    // Set by sq_interrupt (maybe from a signal handler or a console handler's thread):
    // scripts stop. The type is sig_atomic_t's (checked in api_vm.cpp), spelled out since
    // <csignal> and <atomic> bring in <unistd.h>, whose L_SET clashes with opcode labels.
    volatile int _interrupt = 0;
    // Non-zero while a stop is requested or the budget counts: what jumps and calls test
    // (one load) before they look at either.
    volatile int _attention = 0;
    void UpdateAttention() { _attention = (_interrupt || _budgeton) ? 1 : 0; }
    SQUserPointer _foreignptr = nullptr;
    SQRELEASEHOOK _releasehook = nullptr;

    SQChar *_scratchpad = nullptr;
    SQInteger _scratchpadsize = 0;
};

// Builds a table of natives (used for the default delegates and the base library).
SQTable *sq_createdelegate(SQSharedState *ss, const SQRegFunction *funcs);

// Parses a parameter typemask ("tsn|p", "." any) into one _RT_ mask per parameter (-1: any);
// false on an unknown letter.
bool sq_compiletypemask(std::vector<SQInteger> &res, const SQChar *typemask);
// Applies nparamscheck and typemask to a native (SQ_MATCHTYPEMASKSTRING: count from the mask).
bool sq_setnativeparamscheck(SQNativeClosure *nc, SQInteger nparamscheck, const SQChar *typemask);

// Default delegate method lists, defined by the base library.
extern const SQRegFunction sq_table_delegate_funcs[];
extern const SQRegFunction sq_array_delegate_funcs[];
extern const SQRegFunction sq_string_delegate_funcs[];
extern const SQRegFunction sq_number_delegate_funcs[];
extern const SQRegFunction sq_generator_delegate_funcs[];
extern const SQRegFunction sq_closure_delegate_funcs[];
extern const SQRegFunction sq_thread_delegate_funcs[];
extern const SQRegFunction sq_class_delegate_funcs[];
extern const SQRegFunction sq_instance_delegate_funcs[];
extern const SQRegFunction sq_weakref_delegate_funcs[];

// Registers the base library's global functions in the root table of v (called by sq_open).
void sq_base_register(HSQUIRRELVM v);
