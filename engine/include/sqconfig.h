/* Build configuration of the engine's C API: the basic types and the character helpers.
   Included by squirrel.h. The engine uses 8-bit characters and 32-bit floats; integers and
   hashes are as wide as pointers. */
#ifndef SQCONFIG_H
#define SQCONFIG_H

#include <stddef.h>
#include <stdint.h>

#ifdef SQUNICODE
#error "this engine is built with 8-bit characters: do not define SQUNICODE"
#endif
#ifdef SQUSEDOUBLE
#error "this engine is built with 32-bit floats: do not define SQUSEDOUBLE"
#endif

/* 64-bit integers where pointers are 64-bit, 32-bit otherwise (defining SQ_INT64 by hand, or
   _SQ64 as programs written for the library do, is allowed). */
#if UINTPTR_MAX > 0xffffffffu || defined(_SQ64)
#ifndef SQ_INT64
#define SQ_INT64
#endif
#endif

#ifdef SQ_INT64
typedef long long SQInteger;
typedef unsigned long long SQUnsignedInteger;
typedef unsigned long long SQHash;
#else
typedef int SQInteger;
typedef unsigned int SQUnsignedInteger;
typedef unsigned int SQHash;
#endif
typedef int SQInt32;
typedef unsigned int SQUnsignedInteger32;
typedef float SQFloat;

/* The raw value of an object is as wide as its widest member (a pointer or an integer). */
#ifdef SQ_INT64
typedef unsigned long long SQRawObjectVal;
#define SQ_OBJECT_RAWINIT() { _unVal.raw = 0; }
#else
typedef SQUnsignedInteger SQRawObjectVal;
#define SQ_OBJECT_RAWINIT()
#endif

/* Alignment of the user data blocks the engine allocates. */
#ifndef SQ_ALIGNMENT
#ifdef SQ_INT64
#define SQ_ALIGNMENT 8
#else
#define SQ_ALIGNMENT 4
#endif
#endif

typedef void *SQUserPointer;
typedef SQUnsignedInteger SQBool;
typedef SQInteger SQRESULT;

/* Characters: plain 8-bit chars and the C library functions that work on them. */
typedef char SQChar;
typedef unsigned char SQUChar;
/* A character or string literal of SQChar (plain literals: SQChar is char). */
#define SQ_TEXT(a) a
#define scstrcmp strcmp
#define scstrncmp strncmp
#define scsprintf snprintf
#define scvsprintf vsnprintf
#define scprintf printf
#define scfprintf fprintf
#define scstrlen strlen
#define scstrstr strstr
#define scstrchr strchr
#define scstrtok strtok
#define scstrtod strtod
#ifdef SQ_INT64
#define scstrtol strtoll
#else
#define scstrtol strtol
#endif
#define scstrtoul strtoul
#define scatoi atoi
#define scisspace isspace
#define scisdigit isdigit
#define scisprint isprint
#define scisxdigit isxdigit
#define sciscntrl iscntrl
#define scisalpha isalpha
#define scisalnum isalnum
#define sctolower tolower
#define sctoupper toupper
#define scfopen fopen
#define scremove remove
#define screname rename
#define scgetenv getenv
#define MAX_CHAR 0xFF
/* Length in bytes of l characters. */
#define sq_rsl(l) (l)

/* printf conversion of an SQInteger: the length modifier, and the whole format. */
#ifdef SQ_INT64
#define SQ_PRINT_INT_PREC "ll"
#define SQ_PRINT_INT_FMT "%lld"
#else
#define SQ_PRINT_INT_PREC ""
#define SQ_PRINT_INT_FMT "%d"
#endif

/* Compatibility: the library's own spellings of the names above, which programs written for it
   use. They are identifiers C and C++ reserve, so the engine's own code does not use them. */
#if defined(SQ_INT64) && !defined(_SQ64)
#define _SQ64
#endif
#define _SC(a) SQ_TEXT(a)
#define _PRINT_INT_PREC SQ_PRINT_INT_PREC
#define _PRINT_INT_FMT SQ_PRINT_INT_FMT

#endif
