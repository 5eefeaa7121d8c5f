/* Every function of the public headers taken by address, and every macro checked, in a C
   program: it builds only if the headers declare them all and links only if the libraries
   define them all. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <squirrel.h>
#include <sqstdaux.h>
#include <sqstdio.h>
#include <sqstdblob.h>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <sqstdsystem.h>

#ifndef SQUIRREL_API
#error "SQUIRREL_API is not defined"
#endif
#ifndef SQTrue
#error "SQTrue is not defined"
#endif
#ifndef SQFalse
#error "SQFalse is not defined"
#endif
#ifndef SQ_UNUSED_ARG
#error "SQ_UNUSED_ARG is not defined"
#endif
#ifndef SQ_OK
#error "SQ_OK is not defined"
#endif
#ifndef SQ_ERROR
#error "SQ_ERROR is not defined"
#endif
#ifndef SQ_FAILED
#error "SQ_FAILED is not defined"
#endif
#ifndef SQ_SUCCEEDED
#error "SQ_SUCCEEDED is not defined"
#endif
#ifndef SQUIRREL_VERSION
#error "SQUIRREL_VERSION is not defined"
#endif
#ifndef SQUIRREL_COPYRIGHT
#error "SQUIRREL_COPYRIGHT is not defined"
#endif
#ifndef SQUIRREL_AUTHOR
#error "SQUIRREL_AUTHOR is not defined"
#endif
#ifndef SQUIRREL_VERSION_NUMBER
#error "SQUIRREL_VERSION_NUMBER is not defined"
#endif
#ifndef SQ_VMSTATE_IDLE
#error "SQ_VMSTATE_IDLE is not defined"
#endif
#ifndef SQ_VMSTATE_RUNNING
#error "SQ_VMSTATE_RUNNING is not defined"
#endif
#ifndef SQ_VMSTATE_SUSPENDED
#error "SQ_VMSTATE_SUSPENDED is not defined"
#endif
#ifndef SQUIRREL_EOB
#error "SQUIRREL_EOB is not defined"
#endif
#ifndef SQ_BYTECODE_STREAM_TAG
#error "SQ_BYTECODE_STREAM_TAG is not defined"
#endif
#ifndef SQOBJECT_REF_COUNTED
#error "SQOBJECT_REF_COUNTED is not defined"
#endif
#ifndef SQOBJECT_NUMERIC
#error "SQOBJECT_NUMERIC is not defined"
#endif
#ifndef SQOBJECT_DELEGABLE
#error "SQOBJECT_DELEGABLE is not defined"
#endif
#ifndef SQOBJECT_CANBEFALSE
#error "SQOBJECT_CANBEFALSE is not defined"
#endif
#ifndef SQ_MATCHTYPEMASKSTRING
#error "SQ_MATCHTYPEMASKSTRING is not defined"
#endif
#ifndef _RT_MASK
#error "_RT_MASK is not defined"
#endif
#ifndef _RAW_TYPE
#error "_RAW_TYPE is not defined"
#endif
#ifndef _RT_NULL
#error "_RT_NULL is not defined"
#endif
#ifndef _RT_INTEGER
#error "_RT_INTEGER is not defined"
#endif
#ifndef _RT_FLOAT
#error "_RT_FLOAT is not defined"
#endif
#ifndef _RT_BOOL
#error "_RT_BOOL is not defined"
#endif
#ifndef _RT_STRING
#error "_RT_STRING is not defined"
#endif
#ifndef _RT_TABLE
#error "_RT_TABLE is not defined"
#endif
#ifndef _RT_ARRAY
#error "_RT_ARRAY is not defined"
#endif
#ifndef _RT_USERDATA
#error "_RT_USERDATA is not defined"
#endif
#ifndef _RT_CLOSURE
#error "_RT_CLOSURE is not defined"
#endif
#ifndef _RT_NATIVECLOSURE
#error "_RT_NATIVECLOSURE is not defined"
#endif
#ifndef _RT_GENERATOR
#error "_RT_GENERATOR is not defined"
#endif
#ifndef _RT_USERPOINTER
#error "_RT_USERPOINTER is not defined"
#endif
#ifndef _RT_THREAD
#error "_RT_THREAD is not defined"
#endif
#ifndef _RT_FUNCPROTO
#error "_RT_FUNCPROTO is not defined"
#endif
#ifndef _RT_CLASS
#error "_RT_CLASS is not defined"
#endif
#ifndef _RT_INSTANCE
#error "_RT_INSTANCE is not defined"
#endif
#ifndef _RT_WEAKREF
#error "_RT_WEAKREF is not defined"
#endif
#ifndef _RT_OUTER
#error "_RT_OUTER is not defined"
#endif
#ifndef ISREFCOUNTED
#error "ISREFCOUNTED is not defined"
#endif
#ifndef sq_isnumeric
#error "sq_isnumeric is not defined"
#endif
#ifndef sq_istable
#error "sq_istable is not defined"
#endif
#ifndef sq_isarray
#error "sq_isarray is not defined"
#endif
#ifndef sq_isfunction
#error "sq_isfunction is not defined"
#endif
#ifndef sq_isclosure
#error "sq_isclosure is not defined"
#endif
#ifndef sq_isgenerator
#error "sq_isgenerator is not defined"
#endif
#ifndef sq_isnativeclosure
#error "sq_isnativeclosure is not defined"
#endif
#ifndef sq_isstring
#error "sq_isstring is not defined"
#endif
#ifndef sq_isinteger
#error "sq_isinteger is not defined"
#endif
#ifndef sq_isfloat
#error "sq_isfloat is not defined"
#endif
#ifndef sq_isuserpointer
#error "sq_isuserpointer is not defined"
#endif
#ifndef sq_isuserdata
#error "sq_isuserdata is not defined"
#endif
#ifndef sq_isthread
#error "sq_isthread is not defined"
#endif
#ifndef sq_isnull
#error "sq_isnull is not defined"
#endif
#ifndef sq_isclass
#error "sq_isclass is not defined"
#endif
#ifndef sq_isinstance
#error "sq_isinstance is not defined"
#endif
#ifndef sq_isbool
#error "sq_isbool is not defined"
#endif
#ifndef sq_isweakref
#error "sq_isweakref is not defined"
#endif
#ifndef sq_type
#error "sq_type is not defined"
#endif
#ifndef sq_createslot
#error "sq_createslot is not defined"
#endif
#ifndef _SC
#error "_SC is not defined"
#endif
#ifndef scstrcmp
#error "scstrcmp is not defined"
#endif
#ifndef scsprintf
#error "scsprintf is not defined"
#endif
#ifndef scvsprintf
#error "scvsprintf is not defined"
#endif
#ifndef scprintf
#error "scprintf is not defined"
#endif
#ifndef scstrlen
#error "scstrlen is not defined"
#endif
#ifndef scstrtod
#error "scstrtod is not defined"
#endif
#ifndef scstrtol
#error "scstrtol is not defined"
#endif
#ifndef scstrtoul
#error "scstrtoul is not defined"
#endif
#ifndef scstrstr
#error "scstrstr is not defined"
#endif
#ifndef scisspace
#error "scisspace is not defined"
#endif
#ifndef scisdigit
#error "scisdigit is not defined"
#endif
#ifndef scisprint
#error "scisprint is not defined"
#endif
#ifndef scisxdigit
#error "scisxdigit is not defined"
#endif
#ifndef sciscntrl
#error "sciscntrl is not defined"
#endif
#ifndef scisalpha
#error "scisalpha is not defined"
#endif
#ifndef scisalnum
#error "scisalnum is not defined"
#endif
#ifndef MAX_CHAR
#error "MAX_CHAR is not defined"
#endif
#ifndef sq_rsl
#error "sq_rsl is not defined"
#endif
#ifndef _PRINT_INT_FMT
#error "_PRINT_INT_FMT is not defined"
#endif
#ifndef _PRINT_INT_PREC
#error "_PRINT_INT_PREC is not defined"
#endif
/* the engine's own names of the type tags, the text macro and the integer switch, which the
   library's spellings above are aliases of */
#if !defined(SQ_RT_MASK) || !defined(SQ_RAW_TYPE) || !defined(SQ_TEXT) || !defined(SQ_PRINT_INT_FMT) || \
    !defined(SQ_PRINT_INT_PREC)
#error "an engine name of the public headers is not defined"
#endif
#if defined(SQ_INT64) != defined(_SQ64)
#error "_SQ64 and SQ_INT64 disagree"
#endif
#ifndef SQ_ALIGNMENT
#error "SQ_ALIGNMENT is not defined"
#endif
#ifndef SQ_OBJECT_RAWINIT
#error "SQ_OBJECT_RAWINIT is not defined"
#endif
#ifndef SQSTD_STREAM_TYPE_TAG
#error "SQSTD_STREAM_TYPE_TAG is not defined"
#endif
#ifndef SQ_SEEK_CUR
#error "SQ_SEEK_CUR is not defined"
#endif
#ifndef SQ_SEEK_END
#error "SQ_SEEK_END is not defined"
#endif
#ifndef SQ_SEEK_SET
#error "SQ_SEEK_SET is not defined"
#endif

/* the types of the string module's header */
SQRexMatch symbols_rex_match;
/* These variables have no initialiser, so C sets them to zero. Declaring an object needs the full
   type, so this line and the one before it would not build if the header gave just a forward
   declaration. */
SQRexBool symbols_rex_bool;
/* A pointer is enough here, because it also builds when SQRex is an incomplete type whose layout
   the header keeps to itself. An object of such a type could not be declared. */
SQRex *symbols_rex;

/* One pointer type for the whole table, since the functions have many signatures. C lets a
   function pointer be converted to another function pointer type and back, which it does not
   promise for void *. Calling through any_function is undefined unless the pointer is first cast
   back to the real type, so the test just compares the addresses with null. */
typedef void (*any_function)(void);

/* SQ_UNUSED_ARG in a parameter list, as natives written for the library use it */
static SQInteger unused_native(HSQUIRRELVM SQ_UNUSED_ARG(v)) { return 0; }

/* Taking an address needs a declaration at compile time and a definition at link time, so a
   function gone from the headers or the libraries stops the build before main runs. The cast drops
   the signature, which means that a changed parameter list still compiles here. Nothing compares
   the text with the function beside it, so keep the two the same when adding a row. The order of
   the rows matters just for the order of the messages. */
static const struct {
    /* Used in the message alone. C has no way to get a function's name back from its address, so
       the row carries it. */
    const char *name;
    /* Filled in by the linker or the loader, not by code in main: a function's address is a
       constant, which C requires in a static initialiser. */
    any_function address;
} functions[] = {
    {"sq_open", (any_function)&sq_open},
    {"sq_newthread", (any_function)&sq_newthread},
    {"sq_seterrorhandler", (any_function)&sq_seterrorhandler},
    {"sq_close", (any_function)&sq_close},
    {"sq_setforeignptr", (any_function)&sq_setforeignptr},
    {"sq_getforeignptr", (any_function)&sq_getforeignptr},
    {"sq_setsharedforeignptr", (any_function)&sq_setsharedforeignptr},
    {"sq_getsharedforeignptr", (any_function)&sq_getsharedforeignptr},
    {"sq_setvmreleasehook", (any_function)&sq_setvmreleasehook},
    {"sq_getvmreleasehook", (any_function)&sq_getvmreleasehook},
    {"sq_setsharedreleasehook", (any_function)&sq_setsharedreleasehook},
    {"sq_getsharedreleasehook", (any_function)&sq_getsharedreleasehook},
    {"sq_setprintfunc", (any_function)&sq_setprintfunc},
    {"sq_getprintfunc", (any_function)&sq_getprintfunc},
    {"sq_geterrorfunc", (any_function)&sq_geterrorfunc},
    {"sq_suspendvm", (any_function)&sq_suspendvm},
    {"sq_wakeupvm", (any_function)&sq_wakeupvm},
    {"sq_getvmstate", (any_function)&sq_getvmstate},
    {"sq_getversion", (any_function)&sq_getversion},
    {"sq_compile", (any_function)&sq_compile},
    {"sq_compilebuffer", (any_function)&sq_compilebuffer},
    {"sq_enabledebuginfo", (any_function)&sq_enabledebuginfo},
    {"sq_notifyallexceptions", (any_function)&sq_notifyallexceptions},
    {"sq_setcompilererrorhandler", (any_function)&sq_setcompilererrorhandler},
    {"sq_push", (any_function)&sq_push},
    {"sq_pop", (any_function)&sq_pop},
    {"sq_poptop", (any_function)&sq_poptop},
    {"sq_remove", (any_function)&sq_remove},
    {"sq_gettop", (any_function)&sq_gettop},
    {"sq_settop", (any_function)&sq_settop},
    {"sq_reservestack", (any_function)&sq_reservestack},
    {"sq_cmp", (any_function)&sq_cmp},
    {"sq_move", (any_function)&sq_move},
    {"sq_newuserdata", (any_function)&sq_newuserdata},
    {"sq_newtable", (any_function)&sq_newtable},
    {"sq_newtableex", (any_function)&sq_newtableex},
    {"sq_newarray", (any_function)&sq_newarray},
    {"sq_newclosure", (any_function)&sq_newclosure},
    {"sq_setparamscheck", (any_function)&sq_setparamscheck},
    {"sq_bindenv", (any_function)&sq_bindenv},
    {"sq_setclosureroot", (any_function)&sq_setclosureroot},
    {"sq_getclosureroot", (any_function)&sq_getclosureroot},
    {"sq_pushstring", (any_function)&sq_pushstring},
    {"sq_pushfloat", (any_function)&sq_pushfloat},
    {"sq_pushinteger", (any_function)&sq_pushinteger},
    {"sq_pushbool", (any_function)&sq_pushbool},
    {"sq_pushuserpointer", (any_function)&sq_pushuserpointer},
    {"sq_pushnull", (any_function)&sq_pushnull},
    {"sq_pushthread", (any_function)&sq_pushthread},
    {"sq_gettype", (any_function)&sq_gettype},
    {"sq_typeof", (any_function)&sq_typeof},
    {"sq_getsize", (any_function)&sq_getsize},
    {"sq_gethash", (any_function)&sq_gethash},
    {"sq_getbase", (any_function)&sq_getbase},
    {"sq_instanceof", (any_function)&sq_instanceof},
    {"sq_tostring", (any_function)&sq_tostring},
    {"sq_tobool", (any_function)&sq_tobool},
    {"sq_getstring", (any_function)&sq_getstring},
    {"sq_getinteger", (any_function)&sq_getinteger},
    {"sq_getfloat", (any_function)&sq_getfloat},
    {"sq_getbool", (any_function)&sq_getbool},
    {"sq_getthread", (any_function)&sq_getthread},
    {"sq_getuserpointer", (any_function)&sq_getuserpointer},
    {"sq_getuserdata", (any_function)&sq_getuserdata},
    {"sq_settypetag", (any_function)&sq_settypetag},
    {"sq_gettypetag", (any_function)&sq_gettypetag},
    {"sq_setreleasehook", (any_function)&sq_setreleasehook},
    {"sq_getreleasehook", (any_function)&sq_getreleasehook},
    {"sq_getscratchpad", (any_function)&sq_getscratchpad},
    {"sq_getfunctioninfo", (any_function)&sq_getfunctioninfo},
    {"sq_getclosureinfo", (any_function)&sq_getclosureinfo},
    {"sq_getclosurename", (any_function)&sq_getclosurename},
    {"sq_setnativeclosurename", (any_function)&sq_setnativeclosurename},
    {"sq_setinstanceup", (any_function)&sq_setinstanceup},
    {"sq_getinstanceup", (any_function)&sq_getinstanceup},
    {"sq_setclassudsize", (any_function)&sq_setclassudsize},
    {"sq_newclass", (any_function)&sq_newclass},
    {"sq_createinstance", (any_function)&sq_createinstance},
    {"sq_setattributes", (any_function)&sq_setattributes},
    {"sq_getattributes", (any_function)&sq_getattributes},
    {"sq_getclass", (any_function)&sq_getclass},
    {"sq_weakref", (any_function)&sq_weakref},
    {"sq_getdefaultdelegate", (any_function)&sq_getdefaultdelegate},
    {"sq_getmemberhandle", (any_function)&sq_getmemberhandle},
    {"sq_getbyhandle", (any_function)&sq_getbyhandle},
    {"sq_setbyhandle", (any_function)&sq_setbyhandle},
    {"sq_pushroottable", (any_function)&sq_pushroottable},
    {"sq_pushregistrytable", (any_function)&sq_pushregistrytable},
    {"sq_pushconsttable", (any_function)&sq_pushconsttable},
    {"sq_setroottable", (any_function)&sq_setroottable},
    {"sq_setconsttable", (any_function)&sq_setconsttable},
    {"sq_newslot", (any_function)&sq_newslot},
    {"sq_deleteslot", (any_function)&sq_deleteslot},
    {"sq_set", (any_function)&sq_set},
    {"sq_get", (any_function)&sq_get},
    {"sq_rawget", (any_function)&sq_rawget},
    {"sq_rawset", (any_function)&sq_rawset},
    {"sq_rawdeleteslot", (any_function)&sq_rawdeleteslot},
    {"sq_newmember", (any_function)&sq_newmember},
    {"sq_rawnewmember", (any_function)&sq_rawnewmember},
    {"sq_arrayappend", (any_function)&sq_arrayappend},
    {"sq_arraypop", (any_function)&sq_arraypop},
    {"sq_arrayresize", (any_function)&sq_arrayresize},
    {"sq_arrayreverse", (any_function)&sq_arrayreverse},
    {"sq_arrayremove", (any_function)&sq_arrayremove},
    {"sq_arrayinsert", (any_function)&sq_arrayinsert},
    {"sq_setdelegate", (any_function)&sq_setdelegate},
    {"sq_getdelegate", (any_function)&sq_getdelegate},
    {"sq_clone", (any_function)&sq_clone},
    {"sq_setfreevariable", (any_function)&sq_setfreevariable},
    {"sq_next", (any_function)&sq_next},
    {"sq_getweakrefval", (any_function)&sq_getweakrefval},
    {"sq_clear", (any_function)&sq_clear},
    {"sq_call", (any_function)&sq_call},
    {"sq_resume", (any_function)&sq_resume},
    {"sq_getlocal", (any_function)&sq_getlocal},
    {"sq_getcallee", (any_function)&sq_getcallee},
    {"sq_getfreevariable", (any_function)&sq_getfreevariable},
    {"sq_throwerror", (any_function)&sq_throwerror},
    {"sq_throwobject", (any_function)&sq_throwobject},
    {"sq_reseterror", (any_function)&sq_reseterror},
    {"sq_getlasterror", (any_function)&sq_getlasterror},
    {"sq_getstackobj", (any_function)&sq_getstackobj},
    {"sq_pushobject", (any_function)&sq_pushobject},
    {"sq_addref", (any_function)&sq_addref},
    {"sq_release", (any_function)&sq_release},
    {"sq_getrefcount", (any_function)&sq_getrefcount},
    {"sq_getvmrefcount", (any_function)&sq_getvmrefcount},
    {"sq_resetobject", (any_function)&sq_resetobject},
    {"sq_objtostring", (any_function)&sq_objtostring},
    {"sq_objtobool", (any_function)&sq_objtobool},
    {"sq_objtointeger", (any_function)&sq_objtointeger},
    {"sq_objtofloat", (any_function)&sq_objtofloat},
    {"sq_objtouserpointer", (any_function)&sq_objtouserpointer},
    {"sq_getobjtypetag", (any_function)&sq_getobjtypetag},
    {"sq_collectgarbage", (any_function)&sq_collectgarbage},
    {"sq_resurrectunreachable", (any_function)&sq_resurrectunreachable},
    {"sq_writeclosure", (any_function)&sq_writeclosure},
    {"sq_readclosure", (any_function)&sq_readclosure},
    {"sq_malloc", (any_function)&sq_malloc},
    {"sq_realloc", (any_function)&sq_realloc},
    {"sq_free", (any_function)&sq_free},
    {"sq_stackinfos", (any_function)&sq_stackinfos},
    {"sq_setdebughook", (any_function)&sq_setdebughook},
    {"sq_setnativedebughook", (any_function)&sq_setnativedebughook},
    {"sq_setinstructionbudget", (any_function)&sq_setinstructionbudget},
    {"sq_chargeinstructionbudget", (any_function)&sq_chargeinstructionbudget},
    {"sqstd_seterrorhandlers", (any_function)&sqstd_seterrorhandlers},
    {"sqstd_printcallstack", (any_function)&sqstd_printcallstack},
    {"sqstd_fopen", (any_function)&sqstd_fopen},
    {"sqstd_fread", (any_function)&sqstd_fread},
    {"sqstd_fwrite", (any_function)&sqstd_fwrite},
    {"sqstd_fseek", (any_function)&sqstd_fseek},
    {"sqstd_ftell", (any_function)&sqstd_ftell},
    {"sqstd_fflush", (any_function)&sqstd_fflush},
    {"sqstd_fclose", (any_function)&sqstd_fclose},
    {"sqstd_feof", (any_function)&sqstd_feof},
    {"sqstd_createfile", (any_function)&sqstd_createfile},
    {"sqstd_getfile", (any_function)&sqstd_getfile},
    {"sqstd_loadfile", (any_function)&sqstd_loadfile},
    {"sqstd_dofile", (any_function)&sqstd_dofile},
    {"sqstd_writeclosuretofile", (any_function)&sqstd_writeclosuretofile},
    {"sqstd_register_iolib", (any_function)&sqstd_register_iolib},
    {"sqstd_createblob", (any_function)&sqstd_createblob},
    {"sqstd_getblob", (any_function)&sqstd_getblob},
    {"sqstd_getblobsize", (any_function)&sqstd_getblobsize},
    {"sqstd_register_bloblib", (any_function)&sqstd_register_bloblib},
    {"sqstd_register_mathlib", (any_function)&sqstd_register_mathlib},
    {"sqstd_register_systemlib", (any_function)&sqstd_register_systemlib},
    {"sqstd_register_stringlib", (any_function)&sqstd_register_stringlib},
    {"sqstd_format", (any_function)&sqstd_format},
    {"sqstd_rex_compile", (any_function)&sqstd_rex_compile},
    {"sqstd_rex_free", (any_function)&sqstd_rex_free},
    {"sqstd_rex_match", (any_function)&sqstd_rex_match},
    {"sqstd_rex_search", (any_function)&sqstd_rex_search},
    {"sqstd_rex_searchrange", (any_function)&sqstd_rex_searchrange},
    {"sqstd_rex_getsubexpcount", (any_function)&sqstd_rex_getsubexpcount},
    {"sqstd_rex_getsubexp", (any_function)&sqstd_rex_getsubexp},
};

/* Walks the table first, then checks the values behind some of the macros and types. A failed
   check adds to missing and the run goes on, so one run reports as much as it can; the exit status
   is decided at the end. No VM is opened, since the checks need just text, sizes, constants and
   one free-standing object. */
int main(void) {
    /* The row count comes from the array itself, so a new row is covered with no number to update.
       With 8-byte pointers a row takes 16 bytes, and 160 bytes of rows would give 160 / 16 = 10.
       This needs the array in scope: as a function parameter it would decay to a pointer. */
    size_t n = sizeof functions / sizeof functions[0], missing = 0, i;
    /* Wide enough for any 64-bit integer in decimal: the longest, -9223372036854775808, has 20
       characters and needs 21 bytes with the terminator. The two formatting checks share the
       buffer, and each overwrites it from the start before comparing. */
    char buf[64];
    HSQOBJECT o;
    /* Reading the addresses at run time also keeps the table in the program. A static table that
       nothing used could be dropped by an optimising compiler, and the references the linker has
       to resolve would go with it. The loop does not stop at the first null, so each one gets its
       own line. */
    for (i = 0; i < n; i++)
        if (!functions[i].address) {
            /* An ordinary undefined function already fails at link time. A null address at run
               time is possible for a weak symbol that nothing defines, and this line names it. */
            printf("missing: %s\n", functions[i].name);
            missing++;
        }
    /* the character and number helpers mean what the C library's functions do */
    scsprintf(buf, sizeof buf, _PRINT_INT_FMT, (SQInteger)-42);
    /* Five conditions share one message and add at most one to missing. The text "-42" shows that
       the format macro suits an SQInteger and keeps the sign, and the length 3 leaves out the
       terminator. 0xFF as the largest character and sq_rsl(3) giving 3 both belong to one-byte
       characters; with two-byte ones a length of 3 would scale to 6. */
    if (strcmp(buf, "-42") != 0 || scstrlen(_SC("abc")) != 3 || !scisdigit('7') || MAX_CHAR != 0xFF ||
        sq_rsl(3) != 3) {
        printf("character helpers differ\n");
        missing++;
    }
    /* The compiler joins neighbouring string literals, so _PRINT_INT_PREC has to be a literal that
       fits between the percent sign and the d: if it is "ll", the format becomes "%lld". The cast
       gives the argument the width that this modifier announces, as a bare 7 is an int and a
       mismatch in a variadic call is undefined. */
    scsprintf(buf, sizeof buf, "%" _PRINT_INT_PREC "d", (SQInteger)7);
    /* Adds to the count without a message, like the checks of the null object, the type tags and
       unused_native below. When one of them fails, the sign is the exit status 1 and the absent
       summary line. */
    if (strcmp(buf, "7") != 0) missing++;
    /* A raw object value must hold either a pointer or an integer whole. Both sizes are tested
       because neither implies the other: with 4-byte pointers and an 8-byte SQInteger, a 4-byte
       SQRawObjectVal would pass the first comparison and fail the second. */
    if (sizeof(SQRawObjectVal) < sizeof(void *) || sizeof(SQRawObjectVal) < sizeof(SQInteger)) {
        printf("SQRawObjectVal is narrower than a pointer\n");
        missing++;
    }
    /* Works on the caller's object and needs no VM. It has to run before the two macros below,
       because o is uninitialised until this call stores a type in it. */
    sq_resetobject(&o);
    if (!sq_isnull(o) || sq_type(o) != OT_NULL) missing++;
    /* OT_TABLE carries property flags besides its raw type bit, such as the one for reference
       counting, and _RAW_TYPE masks them off, which leaves the bare table tag. The other two
       comparisons check that both spellings have equal values; the preprocessor checks above
       tested just that the names exist. */
    if (_RAW_TYPE(OT_TABLE) != SQ_RT_TABLE || _RT_TABLE != SQ_RT_TABLE || _RT_MASK != SQ_RT_MASK) missing++;
    /* NULL will do for the VM, since the body returns 0 without using its parameter. The call also
       gives the static function a use; compilers commonly warn about one that has none. */
    if (unused_native(NULL) != 0) missing++;
    /* The count is turned into a plain 1 instead of being returned. Many systems keep just the low
       8 bits of an exit status, so 256 failures would come out as 0, which means success. */
    if (missing) return 1;
    /* The cast matches the argument to %u, because size_t is wider than unsigned on common 64-bit
       systems. The number is the count of table rows and leaves out the macro and type checks. */
    printf("all %u functions linked\n", (unsigned)n);
    return 0;
}
