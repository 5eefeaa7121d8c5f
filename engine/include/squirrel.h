// Public C API of the corvane Squirrel 3 engine.
// Source-compatible with the Squirrel 3 embedding API: same names, types and signatures.
#ifndef SQUIRREL_H
#define SQUIRREL_H

#include "sqconfig.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef SQUIRREL_API
#define SQUIRREL_API extern
#endif

#define SQTrue  (1)
#define SQFalse (0)

/* Marks a parameter unused where it is declared: SQInteger f(HSQUIRRELVM SQ_UNUSED_ARG(v)) */
#if defined(__GNUC__) || defined(__clang__)
#define SQ_UNUSED_ARG(x) x __attribute__((__unused__))
#else
#define SQ_UNUSED_ARG(x) x
#endif

#define SQ_OK (0)
#define SQ_ERROR (-1)
// Looks at the sign, not at equality with SQ_ERROR, so a native function's positive result counts
// as success: 1 and 0 succeed, -1 fails.
#define SQ_FAILED(res) ((res) < 0)
#define SQ_SUCCEEDED(res) ((res) >= 0)

/* Errors: a function returning SQRESULT fails with SQ_ERROR and the error set (sq_getlasterror).
   No C++ exception leaves any function. A function returning void (or a pointer, a size) that
   fails - out of memory, an absurd size or count - records the error all the same and changes
   nothing else, except that one that pushes a value pushes null in its place: the stack keeps
   its shape. */

#define SQUIRREL_VERSION "Squirrel 3.1 stable"
#define SQUIRREL_COPYRIGHT "corvane engine"
#define SQUIRREL_AUTHOR "corvane developers"
// The 3.1 of SQUIRREL_VERSION as a number that programs can compare in the preprocessor; the two
// must change together.
#define SQUIRREL_VERSION_NUMBER 310

// The states sq_getvmstate reports. A suspended VM is one that sq_wakeupvm can continue.
#define SQ_VMSTATE_IDLE 0
#define SQ_VMSTATE_RUNNING 1
#define SQ_VMSTATE_SUSPENDED 2

// What an SQLEXREADFUNC returns once the source has no more characters.
#define SQUIRREL_EOB 0
#define SQ_BYTECODE_STREAM_TAG 0xFAFA

// Type tag bits: low bits say which type, high bits say what the type can do.
#define SQOBJECT_REF_COUNTED 0x08000000
// Set in the integer and float tags only, so sq_isnumeric recognises both with one test. Bool does
// not count as a number.
#define SQOBJECT_NUMERIC 0x04000000
// Carried by tables, user data and instances. A class lacks it although its instances have it.
#define SQOBJECT_DELEGABLE 0x02000000
// Carried by null, integer, float and bool, whose truth depends on the value. For the other types
// the tag alone settles that the object is true, so an empty array is still true.
#define SQOBJECT_CANBEFALSE 0x01000000

// Given to sq_setparamscheck as nparamscheck, it takes the parameter count from the type mask. It
// lies far away from real counts because small negative numbers already mean "at least that many".
#define SQ_MATCHTYPEMASKSTRING (-99999)

// Keeps the low 24 bits, which identify the type, and drops the capability bits. OT_TABLE is
// 0x0A000020, and masking it leaves 0x00000020, which is SQ_RT_TABLE.
#define SQ_RT_MASK 0x00FFFFFF
#define SQ_RAW_TYPE(type) (type & SQ_RT_MASK)

// Each type has a bit of its own, so a set of types fits in one integer and a membership test is a
// single AND. A new type needs an unused bit inside SQ_RT_MASK; the highest one taken here is
// 0x00020000.
#define SQ_RT_NULL 0x00000001
#define SQ_RT_INTEGER 0x00000002
#define SQ_RT_FLOAT 0x00000004
#define SQ_RT_BOOL 0x00000008
#define SQ_RT_STRING 0x00000010
#define SQ_RT_TABLE 0x00000020
#define SQ_RT_ARRAY 0x00000040
#define SQ_RT_USERDATA 0x00000080
#define SQ_RT_CLOSURE 0x00000100
#define SQ_RT_NATIVECLOSURE 0x00000200
#define SQ_RT_GENERATOR 0x00000400
#define SQ_RT_USERPOINTER 0x00000800
#define SQ_RT_THREAD 0x00001000
#define SQ_RT_FUNCPROTO 0x00002000
#define SQ_RT_CLASS 0x00004000
#define SQ_RT_INSTANCE 0x00008000
#define SQ_RT_WEAKREF 0x00010000
#define SQ_RT_OUTER 0x00020000

// A tag is one SQ_RT_ bit joined with the capability bits. OT_INTEGER is 0x00000002 with
// 0x04000000 and 0x01000000, which gives 0x05000002. Compare whole tags with whole tags:
// OT_INTEGER never equals SQ_RT_INTEGER.
typedef enum tagSQObjectType {
    OT_NULL = (SQ_RT_NULL | SQOBJECT_CANBEFALSE),
    OT_INTEGER = (SQ_RT_INTEGER | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE),
    OT_FLOAT = (SQ_RT_FLOAT | SQOBJECT_NUMERIC | SQOBJECT_CANBEFALSE),
    OT_BOOL = (SQ_RT_BOOL | SQOBJECT_CANBEFALSE),
    OT_STRING = (SQ_RT_STRING | SQOBJECT_REF_COUNTED),
    OT_TABLE = (SQ_RT_TABLE | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE),
    OT_ARRAY = (SQ_RT_ARRAY | SQOBJECT_REF_COUNTED),
    OT_USERDATA = (SQ_RT_USERDATA | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE),
    OT_CLOSURE = (SQ_RT_CLOSURE | SQOBJECT_REF_COUNTED),
    OT_NATIVECLOSURE = (SQ_RT_NATIVECLOSURE | SQOBJECT_REF_COUNTED),
    OT_GENERATOR = (SQ_RT_GENERATOR | SQOBJECT_REF_COUNTED),
    // Has no capability bit: the engine stores the address without counting references, so the
    // host must keep the memory valid as long as scripts can hand the pointer back.
    OT_USERPOINTER = SQ_RT_USERPOINTER,
    OT_THREAD = (SQ_RT_THREAD | SQOBJECT_REF_COUNTED),
    OT_FUNCPROTO = (SQ_RT_FUNCPROTO | SQOBJECT_REF_COUNTED),
    OT_CLASS = (SQ_RT_CLASS | SQOBJECT_REF_COUNTED),
    OT_INSTANCE = (SQ_RT_INSTANCE | SQOBJECT_REF_COUNTED | SQOBJECT_DELEGABLE),
    // The weak reference is itself a counted object, although it does not keep its target alive.
    // The array methods pass elements through sq_realval so that callers get the target instead of
    // this wrapper.
    OT_WEAKREF = (SQ_RT_WEAKREF | SQOBJECT_REF_COUNTED),
    OT_OUTER = (SQ_RT_OUTER | SQOBJECT_REF_COUNTED)
} SQObjectType;

// Compatibility: the library's own spellings of the type tags, which programs written for it
// use. They are identifiers C and C++ reserve, so the engine's own code does not use them.
#define _RT_MASK SQ_RT_MASK
#define _RAW_TYPE(type) SQ_RAW_TYPE(type)
#define _RT_NULL SQ_RT_NULL
#define _RT_INTEGER SQ_RT_INTEGER
#define _RT_FLOAT SQ_RT_FLOAT
#define _RT_BOOL SQ_RT_BOOL
#define _RT_STRING SQ_RT_STRING
#define _RT_TABLE SQ_RT_TABLE
#define _RT_ARRAY SQ_RT_ARRAY
#define _RT_USERDATA SQ_RT_USERDATA
#define _RT_CLOSURE SQ_RT_CLOSURE
#define _RT_NATIVECLOSURE SQ_RT_NATIVECLOSURE
#define _RT_GENERATOR SQ_RT_GENERATOR
#define _RT_USERPOINTER SQ_RT_USERPOINTER
#define _RT_THREAD SQ_RT_THREAD
#define _RT_FUNCPROTO SQ_RT_FUNCPROTO
#define _RT_CLASS SQ_RT_CLASS
#define _RT_INSTANCE SQ_RT_INSTANCE
#define _RT_WEAKREF SQ_RT_WEAKREF
#define _RT_OUTER SQ_RT_OUTER

// Yields the bit itself, 0x08000000 or 0, not 1 or 0, so use the result only as a condition.
#define ISREFCOUNTED(t) (t & SQOBJECT_REF_COUNTED)

// Engine objects are opaque to the API's users.
struct SQVM;
struct SQTable;
struct SQArray;
struct SQString;
struct SQClosure;
struct SQGenerator;
struct SQNativeClosure;
struct SQUserData;
struct SQFunctionProto;
struct SQRefCounted;
struct SQClass;
struct SQInstance;
struct SQDelegable;
struct SQOuter;
struct SQWeakRef;

// The type tag stored beside the union says which member is valid; reading another one gives
// meaningless bits. raw spans the whole union, but with SQ_INT64 a float fills only 4 of its 8
// bytes, so raw has to be zeroed first (SQ_OBJECT_RAWINIT) if equal floats are to have equal raw
// values.
typedef union tagSQObjectValue {
    struct SQTable *pTable;
    struct SQArray *pArray;
    struct SQClosure *pClosure;
    struct SQOuter *pOuter;
    struct SQGenerator *pGenerator;
    struct SQNativeClosure *pNativeClosure;
    struct SQString *pString;
    struct SQUserData *pUserData;
    SQInteger nInteger;
    SQFloat fFloat;
    SQUserPointer pUserPointer;
    struct SQFunctionProto *pFunctionProto;
    struct SQRefCounted *pRefCounted;
    struct SQDelegable *pDelegable;
    struct SQVM *pThread;
    struct SQClass *pClass;
    struct SQInstance *pInstance;
    struct SQWeakRef *pWeakRef;
    SQRawObjectVal raw;
} SQObjectValue;

// A plain C value: assigning it copies the tag and the pointer without changing any reference
// count. A host that keeps one after its stack slot is gone must hold it with sq_addref and let go
// with sq_release.
typedef struct tagSQObject {
    SQObjectType _type;
    SQObjectValue _unVal;
} SQObject;

// The place of a class member, found once by sq_getmemberhandle and then used by sq_getbyhandle
// and sq_setbyhandle without looking the name up again. It has meaning only for the class it came
// from; _static tells which of the two groups of members _index counts in.
typedef struct tagSQMemberHandle {
    SQBool _static;
    SQInteger _index;
} SQMemberHandle;

// Filled by sq_stackinfos for one call level. The names are pointers with no matching release
// call, so the caller reads them and does not free them.
typedef struct tagSQStackInfos {
    const SQChar *funcname;
    const SQChar *source;
    SQInteger line;
} SQStackInfos;

// Stands for one thread of execution with its own stack. sq_open and sq_newthread return the same
// type, so functions taking v work on the main VM and on its threads alike.
typedef struct SQVM *HSQUIRRELVM;
typedef SQObject HSQOBJECT;
typedef SQMemberHandle HSQMEMBERHANDLE;
// A function that scripts can call. Index 1 of its stack is `this` and the arguments start at 2.
// It returns 0 for no result, 1 to return the value on top of the stack, or a negative value once
// an error is set; the array methods follow this protocol.
typedef SQInteger (*SQFUNCTION)(HSQUIRRELVM);
// Called when the object or VM that owns the pointer is released; size is the size of the block,
// for user data and class instances that have one.
typedef SQInteger (*SQRELEASEHOOK)(SQUserPointer, SQInteger size);
typedef void (*SQCOMPILERERROR)(HSQUIRRELVM, const SQChar * /*desc*/, const SQChar * /*source*/,
                                SQInteger /*line*/, SQInteger /*column*/);
// The second argument is a printf format and its values follow, so an implementation has to format
// them, for instance with vsnprintf, rather than print the format string alone.
typedef void (*SQPRINTFUNCTION)(HSQUIRRELVM, const SQChar *, ...);
typedef void (*SQDEBUGHOOK)(HSQUIRRELVM /*v*/, SQInteger /*type*/, const SQChar * /*sourcename*/,
                            SQInteger /*line*/, const SQChar * /*funcname*/);
// The first pointer is the `up` value given to sq_writeclosure, passed through unchanged; the
// second is the data, and the integer is its size.
typedef SQInteger (*SQWRITEFUNC)(SQUserPointer, SQUserPointer, SQInteger);
typedef SQInteger (*SQREADFUNC)(SQUserPointer, SQUserPointer, SQInteger);
// Returns one character per call. The argument is the p given to sq_compile, which is where a
// reader keeps its position.
typedef SQInteger (*SQLEXREADFUNC)(SQUserPointer);

// One row of a registration table. Tables end with a row whose name is null, since no count
// travels with them; sq_array_delegate_funcs is an example. nparamscheck includes `this`, so a
// method with one argument has 2.
typedef struct tagSQRegFunction {
    const SQChar *name;
    SQFUNCTION f;
    SQInteger nparamscheck;
    const SQChar *typemask;
} SQRegFunction;

typedef struct tagSQFunctionInfo {
    SQUserPointer funcid;
    const SQChar *name;
    const SQChar *source;
    SQInteger line;
} SQFunctionInfo;

/* vm */
SQUIRREL_API HSQUIRRELVM sq_open(SQInteger initialstacksize);
// The new thread is pushed on friendvm's stack, and that slot is its first reference: popping it
// without storing the thread elsewhere may free it while the returned handle is still in use.
SQUIRREL_API HSQUIRRELVM sq_newthread(HSQUIRRELVM friendvm, SQInteger initialstacksize);
SQUIRREL_API void sq_seterrorhandler(HSQUIRRELVM v);
// Ends the whole engine instance, threads included, so no handle or object obtained from it may be
// used afterwards.
SQUIRREL_API void sq_close(HSQUIRRELVM v);
SQUIRREL_API void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer p);
SQUIRREL_API SQUserPointer sq_getforeignptr(HSQUIRRELVM v);
// One pointer for all threads of an engine instance, where sq_setforeignptr sets one that belongs
// to v alone.
SQUIRREL_API void sq_setsharedforeignptr(HSQUIRRELVM v, SQUserPointer p);
SQUIRREL_API SQUserPointer sq_getsharedforeignptr(HSQUIRRELVM v);
SQUIRREL_API void sq_setvmreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook);
SQUIRREL_API SQRELEASEHOOK sq_getvmreleasehook(HSQUIRRELVM v);
SQUIRREL_API void sq_setsharedreleasehook(HSQUIRRELVM v, SQRELEASEHOOK hook);
SQUIRREL_API SQRELEASEHOOK sq_getsharedreleasehook(HSQUIRRELVM v);
SQUIRREL_API void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc, SQPRINTFUNCTION errfunc);
SQUIRREL_API SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v);
SQUIRREL_API SQPRINTFUNCTION sq_geterrorfunc(HSQUIRRELVM v);
// Meant as the return value of a native function, as in `return sq_suspendvm(v)`; execution stops
// when that function returns.
SQUIRREL_API SQRESULT sq_suspendvm(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool resumedret, SQBool retval, SQBool raiseerror,
                                  SQBool throwerror);
SQUIRREL_API SQInteger sq_getvmstate(HSQUIRRELVM v);
SQUIRREL_API SQInteger sq_getversion(void);

/* compiler */
SQUIRREL_API SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer p, const SQChar *sourcename,
                                 SQBool raiseerror);
// Takes the length separately and leaves the compiled script on the stack as a closure when it
// succeeds. Nothing runs until sq_call.
SQUIRREL_API SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar *s, SQInteger size, const SQChar *sourcename,
                                       SQBool raiseerror);
// Affects scripts compiled after the call, not closures that exist already.
SQUIRREL_API void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable);
SQUIRREL_API void sq_notifyallexceptions(HSQUIRRELVM v, SQBool enable);
SQUIRREL_API void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f);

/* stack operations */
SQUIRREL_API void sq_push(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop);
SQUIRREL_API void sq_poptop(HSQUIRRELVM v);
SQUIRREL_API void sq_remove(HSQUIRRELVM v, SQInteger idx);
// Counts the values of the current call only, `this` included. array_resize relies on this: more
// than 2 means that a fill value was passed after the size.
SQUIRREL_API SQInteger sq_gettop(HSQUIRRELVM v);
SQUIRREL_API void sq_settop(HSQUIRRELVM v, SQInteger newtop);
SQUIRREL_API SQRESULT sq_reservestack(HSQUIRRELVM v, SQInteger nsize);
SQUIRREL_API SQInteger sq_cmp(HSQUIRRELVM v);
SQUIRREL_API void sq_move(HSQUIRRELVM dest, HSQUIRRELVM src, SQInteger idx);

/* object creation handling */
SQUIRREL_API SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size);
SQUIRREL_API void sq_newtable(HSQUIRRELVM v);
SQUIRREL_API void sq_newtableex(HSQUIRRELVM v, SQInteger initialcapacity);
SQUIRREL_API void sq_newarray(HSQUIRRELVM v, SQInteger size);
SQUIRREL_API void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars);
// A positive nparamscheck is an exact count, a negative one a minimum, and 0 turns the check off;
// all include `this`. So 2 accepts one argument and -2 accepts one or more.
SQUIRREL_API SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar *typemask);
SQUIRREL_API SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setclosureroot(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getclosureroot(HSQUIRRELVM v, SQInteger idx);
// A negative len makes the engine measure s up to its terminating zero; a real length allows zeros
// inside the text.
SQUIRREL_API void sq_pushstring(HSQUIRRELVM v, const SQChar *s, SQInteger len);
SQUIRREL_API void sq_pushfloat(HSQUIRRELVM v, SQFloat f);
SQUIRREL_API void sq_pushinteger(HSQUIRRELVM v, SQInteger n);
SQUIRREL_API void sq_pushbool(HSQUIRRELVM v, SQBool b);
SQUIRREL_API void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p);
SQUIRREL_API void sq_pushnull(HSQUIRRELVM v);
SQUIRREL_API void sq_pushthread(HSQUIRRELVM v, HSQUIRRELVM thread);
SQUIRREL_API SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_typeof(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQInteger sq_getsize(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQHash sq_gethash(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQBool sq_instanceof(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_tostring(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API void sq_tobool(HSQUIRRELVM v, SQInteger idx, SQBool *b);
// The pointer leads into the string object, so it is valid only while something keeps that string
// alive. Copy the text before popping the last reference.
SQUIRREL_API SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar **c);
SQUIRREL_API SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger *i);
SQUIRREL_API SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat *f);
SQUIRREL_API SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool *b);
SQUIRREL_API SQRESULT sq_getthread(HSQUIRRELVM v, SQInteger idx, HSQUIRRELVM *thread);
SQUIRREL_API SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p);
SQUIRREL_API SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer *typetag);
SQUIRREL_API SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag);
SQUIRREL_API SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer *typetag);
SQUIRREL_API void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook);
SQUIRREL_API SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx);
// One buffer per engine instance, which a later call may resize or overwrite; do not hold the
// pointer across other API calls.
SQUIRREL_API SQChar *sq_getscratchpad(HSQUIRRELVM v, SQInteger minsize);
SQUIRREL_API SQRESULT sq_getfunctioninfo(HSQUIRRELVM v, SQInteger level, SQFunctionInfo *fi);
SQUIRREL_API SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger *nparams,
                                        SQUnsignedInteger *nfreevars);
SQUIRREL_API SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar *name);
SQUIRREL_API SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p);
SQUIRREL_API SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer *p, SQUserPointer typetag);
SQUIRREL_API SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize);
SQUIRREL_API SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase);
SQUIRREL_API SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API void sq_weakref(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t);
SQUIRREL_API SQRESULT sq_getmemberhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE *handle);
SQUIRREL_API SQRESULT sq_getbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle);
SQUIRREL_API SQRESULT sq_setbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE *handle);

/* object manipulation */
SQUIRREL_API void sq_pushroottable(HSQUIRRELVM v);
SQUIRREL_API void sq_pushregistrytable(HSQUIRRELVM v);
SQUIRREL_API void sq_pushconsttable(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_setroottable(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_setconsttable(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
/* sq_deleteslot, sq_set and sq_rawset leave their key (and value) on the stack when they fail */
SQUIRREL_API SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
SQUIRREL_API SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx);
// Replaces the key on top of the stack by the value found. sq_rawget does the same without
// consulting delegates or metamethods.
SQUIRREL_API SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
SQUIRREL_API SQRESULT sq_newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
SQUIRREL_API SQRESULT sq_rawnewmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
SQUIRREL_API SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx, SQBool pushval);
SQUIRREL_API SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize);
SQUIRREL_API SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx);
SQUIRREL_API SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos);
SQUIRREL_API SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval);
// Expects the iterator on top of the stack, null to begin with. Each success pushes a key and a
// value, which the caller pops before the next step so that the iterator is on top again.
SQUIRREL_API SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx);
SQUIRREL_API SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx);

/* calls */
SQUIRREL_API SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror);
SQUIRREL_API SQRESULT sq_resume(HSQUIRRELVM v, SQBool retval, SQBool raiseerror);
SQUIRREL_API const SQChar *sq_getlocal(HSQUIRRELVM v, SQUnsignedInteger level, SQUnsignedInteger idx);
SQUIRREL_API SQRESULT sq_getcallee(HSQUIRRELVM v);
SQUIRREL_API const SQChar *sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval);
// Returns SQ_ERROR after recording the message, so a native function can fail in one statement:
// `return sq_throwerror(v, "...")`.
SQUIRREL_API SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar *err);
SQUIRREL_API SQRESULT sq_throwobject(HSQUIRRELVM v);
SQUIRREL_API void sq_reseterror(HSQUIRRELVM v);
SQUIRREL_API void sq_getlasterror(HSQUIRRELVM v);

/* raw object handling */
SQUIRREL_API SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger idx, HSQOBJECT *po);
SQUIRREL_API void sq_pushobject(HSQUIRRELVM v, HSQOBJECT obj);
SQUIRREL_API void sq_addref(HSQUIRRELVM v, HSQOBJECT *po);
/* leaves *po as it is, also when its last reference goes (sq_resetobject clears it) */
SQUIRREL_API SQBool sq_release(HSQUIRRELVM v, HSQOBJECT *po);
SQUIRREL_API SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT *po);
SQUIRREL_API SQUnsignedInteger sq_getvmrefcount(HSQUIRRELVM v, const HSQOBJECT *po);
// Sets the object to null without releasing what it held. Use it to initialise a new HSQOBJECT; on
// one that still owns a reference, call sq_release first.
SQUIRREL_API void sq_resetobject(HSQOBJECT *po);
SQUIRREL_API const SQChar *sq_objtostring(const HSQOBJECT *o);
SQUIRREL_API SQBool sq_objtobool(const HSQOBJECT *o);
SQUIRREL_API SQInteger sq_objtointeger(const HSQOBJECT *o);
SQUIRREL_API SQFloat sq_objtofloat(const HSQOBJECT *o);
SQUIRREL_API SQUserPointer sq_objtouserpointer(const HSQOBJECT *o);
SQUIRREL_API SQRESULT sq_getobjtypetag(const HSQOBJECT *o, SQUserPointer *typetag);

/* GC */
SQUIRREL_API SQInteger sq_collectgarbage(HSQUIRRELVM v);
SQUIRREL_API SQRESULT sq_resurrectunreachable(HSQUIRRELVM v);

/* serialization: the Squirrel 3.1 compiled-script stream of this build's widths.
   sq_writeclosure writes the closure on top of the stack (it must have no free variables).
   sq_readclosure checks the whole stream before it builds anything and pushes the closure; a
   damaged stream, or one written for other integer, character or float widths, fails with a
   message saying why. */
SQUIRREL_API SQRESULT sq_writeclosure(HSQUIRRELVM vm, SQWRITEFUNC writef, SQUserPointer up);
SQUIRREL_API SQRESULT sq_readclosure(HSQUIRRELVM vm, SQREADFUNC readf, SQUserPointer up);

/* mem allocation */
SQUIRREL_API void *sq_malloc(SQUnsignedInteger size);
// The caller supplies the old size, as it does for sq_free, so whoever owns a block must remember
// how large it is.
SQUIRREL_API void *sq_realloc(void *p, SQUnsignedInteger oldsize, SQUnsignedInteger newsize);
SQUIRREL_API void sq_free(void *p, SQUnsignedInteger size);

/* debug */
SQUIRREL_API SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos *si);
SQUIRREL_API void sq_setdebughook(HSQUIRRELVM v);
SQUIRREL_API void sq_setnativedebughook(HSQUIRRELVM v, SQDEBUGHOOK hook);
/* bounds script execution on v (and threads it creates afterwards): once about budget more
   instructions have run, the script fails with "instruction budget exceeded"; 0 removes the bound */
SQUIRREL_API void sq_setinstructionbudget(HSQUIRRELVM v, SQInteger budget);
/* charges work a native does without running instructions (bytes copied, steps taken) to that
   budget: SQ_ERROR with "instruction budget exceeded" raised once it is spent (the native then
   returns SQ_ERROR); SQ_OK, and nothing charged, where no budget is set */
SQUIRREL_API SQRESULT sq_chargeinstructionbudget(HSQUIRRELVM v, SQInteger work);
/* asks scripts on v and its threads to stop; safe in a signal handler and from another thread.
   From then on every loop's jump back and every script function call fails with "interrupted",
   and no try/catch catches an error, until sq_resetinterrupt withdraws the request */
#define SQ_HAS_INTERRUPT 1
SQUIRREL_API void sq_interrupt(HSQUIRRELVM v);
SQUIRREL_API void sq_resetinterrupt(HSQUIRRELVM v);

/* helpers */
#define sq_isnumeric(o) ((o)._type & SQOBJECT_NUMERIC)
#define sq_istable(o) ((o)._type == OT_TABLE)
#define sq_isarray(o) ((o)._type == OT_ARRAY)
#define sq_isfunction(o) ((o)._type == OT_FUNCPROTO)
#define sq_isclosure(o) ((o)._type == OT_CLOSURE)
#define sq_isgenerator(o) ((o)._type == OT_GENERATOR)
#define sq_isnativeclosure(o) ((o)._type == OT_NATIVECLOSURE)
#define sq_isstring(o) ((o)._type == OT_STRING)
#define sq_isinteger(o) ((o)._type == OT_INTEGER)
#define sq_isfloat(o) ((o)._type == OT_FLOAT)
#define sq_isuserpointer(o) ((o)._type == OT_USERPOINTER)
#define sq_isuserdata(o) ((o)._type == OT_USERDATA)
#define sq_isthread(o) ((o)._type == OT_THREAD)
#define sq_isnull(o) ((o)._type == OT_NULL)
#define sq_isclass(o) ((o)._type == OT_CLASS)
#define sq_isinstance(o) ((o)._type == OT_INSTANCE)
#define sq_isbool(o) ((o)._type == OT_BOOL)
#define sq_isweakref(o) ((o)._type == OT_WEAKREF)
#define sq_type(o) ((o)._type)

/* deprecated: sq_newslot with bstatic false */
#define sq_createslot(v, n) sq_newslot(v, n, SQFalse)

#ifdef __cplusplus
}
#endif

#endif
