// Tokeniser of Squirrel source: reads the source one byte at a time through a callback and
// produces tokens with their values. Errors are raised as SQCompileError.
#pragma once

#include <squirrel.h>

#include <string>

// A compile error with the position where the lexer stood when it was found.
struct SQCompileError {
    std::string message;
    SQInteger line;
    SQInteger column;
};

// Single-character tokens are their own character code; everything else is listed here.
enum SQToken : SQInteger {
    TK_EOF = 0,
    TK_IDENTIFIER = 256,
    TK_STRING_LITERAL,
    TK_INTEGER,
    TK_FLOAT,
    TK_EQ,          // ==
    TK_NE,          // !=
    TK_LE,          // <=
    TK_GE,          // >=
    TK_3WAYSCMP,    // <=>
    TK_AND,         // &&
    TK_OR,          // ||
    TK_NEWSLOT,     // <-
    TK_PLUSEQ,      // +=
    TK_MINUSEQ,     // -=
    TK_MULEQ,       // *=
    TK_DIVEQ,       // /=
    TK_MODEQ,       // %=
    TK_PLUSPLUS,    // ++
    TK_MINUSMINUS,  // --
    TK_SHIFTL,      // <<
    TK_SHIFTR,      // >>
    TK_USHIFTR,     // >>>
    TK_DOUBLE_COLON,// ::
    TK_VARPARAMS,   // ...
    TK_ATTR_OPEN,   // </
    TK_ATTR_CLOSE,  // />
    // keywords
    TK_BASE, TK_BREAK, TK_CASE, TK_CATCH, TK_CLASS, TK_CLONE, TK_CONTINUE, TK_CONST,
    TK_DEFAULT, TK_DELETE, TK_DO, TK_ELSE, TK_ENUM, TK_EXTENDS, TK_FOR, TK_FOREACH,
    TK_FUNCTION, TK_IF, TK_IN, TK_LOCAL, TK_NULL, TK_RESUME, TK_RETURN, TK_SWITCH, TK_THIS,
    TK_THROW, TK_TRY, TK_TYPEOF, TK_WHILE, TK_YIELD, TK_INSTANCEOF, TK_TRUE,
    TK_FALSE, TK_STATIC, TK_LINE, TK_FILE,
};

class SQLexer {
public:
    SQLexer(SQLEXREADFUNC readf, SQUserPointer up);

    // Reads the next token, stores its value and returns it.
    SQInteger Lex();

    // Printable name of a token for "expected '...'" messages.
    static std::string TokenName(SQInteger tok);

    [[noreturn]] void Error(const std::string &msg) const;

    SQInteger _token = TK_EOF;       // current token
    SQInteger _prevtoken = TK_EOF;   // token before the current one
    bool _newlinebefore = false;     // a newline separates the current token from the previous
    std::string _svalue;             // identifier or string literal text
    SQInteger _nvalue = 0;
    SQFloat _fvalue = 0;
    SQInteger _currentline = 1;
    SQInteger _currentcolumn = 0;
    SQInteger _tokenline = 1;        // line where the current token started

private:
    void Next();
    SQInteger ReadString(int delim, bool verbatim);
    SQInteger ReadNumber();
    SQInteger ReadIdentifier();
    void SkipBlockComment();
    void ReadEscape();

    SQLEXREADFUNC _readf;
    SQUserPointer _up;
    int _cur = 0;  // lookahead byte (0: end of input)
};
