// Tokeniser: comments, numbers, strings, operators and keywords.
#include "lexer/lexer.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

// One spelling and its token. The table below is read both ways: KeywordMap finds the token for a
// word, TokenName the word for a token.
struct Keyword {
    const char *name;
    SQInteger tok;
};

const Keyword kKeywords[] = {
    {"base", TK_BASE}, {"break", TK_BREAK}, {"case", TK_CASE}, {"catch", TK_CATCH},
    {"class", TK_CLASS}, {"clone", TK_CLONE}, {"continue", TK_CONTINUE}, {"const", TK_CONST},
    {"default", TK_DEFAULT}, {"delete", TK_DELETE}, {"do", TK_DO}, {"else", TK_ELSE},
    {"enum", TK_ENUM}, {"extends", TK_EXTENDS}, {"for", TK_FOR}, {"foreach", TK_FOREACH},
    {"function", TK_FUNCTION}, {"if", TK_IF}, {"in", TK_IN}, {"local", TK_LOCAL},
    {"null", TK_NULL}, {"resume", TK_RESUME}, {"return", TK_RETURN}, {"switch", TK_SWITCH},
    {"this", TK_THIS}, {"throw", TK_THROW}, {"try", TK_TRY}, {"typeof", TK_TYPEOF},
    {"while", TK_WHILE}, {"yield", TK_YIELD},
    {"instanceof", TK_INSTANCEOF}, {"true", TK_TRUE}, {"false", TK_FALSE},
    {"static", TK_STATIC}, {"__LINE__", TK_LINE}, {"__FILE__", TK_FILE},
};

// Built once, on the first call, and shared by all lexers from then on.
const std::unordered_map<std::string, SQInteger> &KeywordMap() {
    static const std::unordered_map<std::string, SQInteger> map = [] {
        std::unordered_map<std::string, SQInteger> m;
        for (const Keyword &k : kKeywords) m.emplace(k.name, k.tok);
        return m;
    }();
    return map;
}

// Plain ASCII, independent of the locale. Bytes from 0x80 up are not letters, so they cannot be
// part of an identifier.
bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHex(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have checked IsHex first: any other character gives a meaningless number. 'c'
// gives 12.
int HexVal(int c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

// Loads only the first byte as lookahead. No token exists until Lex is called, and an invalid
// first character already throws here.
SQLexer::SQLexer(SQLEXREADFUNC readf, SQUserPointer up) : _readf(readf), _up(up) {
    // The first byte is read without counting it: on the first line the column is the
    // number of bytes consumed before the lookahead.
    _currentcolumn = -1;
    Next();
}

// Moves the one-character lookahead _cur forward. A 0 means the end of the source, so a zero byte
// inside the text ends it too.
void SQLexer::Next() {
    SQInteger c = _readf(_up);
    // a read function may hand over wider units (UCS-2 text): only bytes are characters
    if (c > 0xFF) Error("Invalid character");
    // A read function that returns signed chars hands over bytes from 0x80 up as negative numbers.
    // The cast brings them back to 128..255, so -61 becomes 195.
    _cur = (int)(unsigned char)c;
    if (c == 0) _cur = 0;
    _currentcolumn++;
}

void SQLexer::Error(const std::string &msg) const {
    // The column is still -1 if the very first read fails, so it is raised to 0.
    throw SQCompileError{msg, _currentline, _currentcolumn < 0 ? 0 : _currentcolumn};
}

// Gives the text of a token for messages. Operators and token classes come from the switch,
// keywords from the table, and a single-character token is its own name.
std::string SQLexer::TokenName(SQInteger tok) {
    switch (tok) {
    case TK_IDENTIFIER: return "IDENTIFIER";
    case TK_STRING_LITERAL: return "STRING_LITERAL";
    case TK_INTEGER: return "INTEGER";
    case TK_FLOAT: return "FLOAT";
    case TK_EOF: return "EOF";
    case TK_EQ: return "==";
    case TK_NE: return "!=";
    case TK_LE: return "<=";
    case TK_GE: return ">=";
    case TK_3WAYSCMP: return "<=>";
    case TK_AND: return "&&";
    case TK_OR: return "||";
    case TK_NEWSLOT: return "<-";
    case TK_PLUSEQ: return "+=";
    case TK_MINUSEQ: return "-=";
    case TK_MULEQ: return "*=";
    case TK_DIVEQ: return "/=";
    case TK_MODEQ: return "%=";
    case TK_PLUSPLUS: return "++";
    case TK_MINUSMINUS: return "--";
    case TK_SHIFTL: return "<<";
    case TK_SHIFTR: return ">>";
    case TK_USHIFTR: return ">>>";
    case TK_DOUBLE_COLON: return "::";
    case TK_VARPARAMS: return "...";
    case TK_ATTR_OPEN: return "</";
    case TK_ATTR_CLOSE: return "/>";
    default: break;
    }
    for (const Keyword &k : kKeywords)
        if (k.tok == tok) return k.name;
    if (tok > 0 && tok < 256) return std::string(1, (char)tok);
    return "?";
}

// Comments do not nest. Line breaks in here do not set _newlinebefore, so a value that follows a
// multi-line comment after return still belongs to that return.
void SQLexer::SkipBlockComment() {
    // Positioned after "/*". Newlines count lines but do not reset the column.
    for (;;) {
        if (_cur == 0) Error("missing \"*/\" in comment");
        if (_cur == '*') {
            Next();
            if (_cur == '/') { Next(); return; }
            continue;
        }
        if (_cur == '\n') _currentline++;
        Next();
    }
}

// Single-letter escapes set c and share the code at the end. The hexadecimal ones read their own
// digits, leave _cur on the first character after them and return early.
void SQLexer::ReadEscape() {
    // Positioned on the character after the backslash; appends the character to _svalue.
    int c;
    switch (_cur) {
    case 't': c = '\t'; break;
    case 'a': c = '\a'; break;
    case 'b': c = '\b'; break;
    case 'n': c = '\n'; break;
    case 'r': c = '\r'; break;
    case 'v': c = '\v'; break;
    case 'f': c = '\f'; break;
    case '\\': c = '\\'; break;
    case '"': c = '"'; break;
    case '\'': c = '\''; break;
    // Takes just the one digit: "\012" is a zero byte followed by the characters 1 and 2.
    case '0': c = 0; break;
    case 'x': case 'u': case 'U': {
        // \xhh is one byte; \u and \U take up to 8 digits of a code point, stored as UTF-8
        int maxdigits = _cur == 'x' ? 2 : 8;
        bool utf8 = _cur != 'x';
        Next();
        if (!IsHex(_cur)) Error("hexadecimal number expected");
        uint32_t v = 0;
        for (int n = 0; n < maxdigits && IsHex(_cur); n++) {
            v = v * 16 + (uint32_t)HexVal(_cur);
            Next();
        }
        if (!utf8 || v < 0x80) {
            _svalue.push_back((char)v);
        } else if (v < 0x800) {
            _svalue.push_back((char)(0xC0 | (v >> 6)));
            _svalue.push_back((char)(0x80 | (v & 0x3F)));
        } else if (v < 0x10000) {
            _svalue.push_back((char)(0xE0 | (v >> 12)));
            _svalue.push_back((char)(0x80 | ((v >> 6) & 0x3F)));
            _svalue.push_back((char)(0x80 | (v & 0x3F)));
        } else if (v <= 0x10FFFF) {  // beyond Unicode: nothing
            _svalue.push_back((char)(0xF0 | (v >> 18)));
            _svalue.push_back((char)(0x80 | ((v >> 12) & 0x3F)));
            _svalue.push_back((char)(0x80 | ((v >> 6) & 0x3F)));
            _svalue.push_back((char)(0x80 | (v & 0x3F)));
        }
        return;
    }
    default: Error("unrecognised escaper char");  // "escaper": the reference's exact text, kept on purpose
    }
    Next();
    _svalue.push_back((char)c);
}

// Reads strings and character constants into _svalue. In a verbatim string backslashes are
// ordinary characters and line breaks are allowed; otherwise a line break is an error.
SQInteger SQLexer::ReadString(int delim, bool verbatim) {
    Next();  // opening quote
    if (_cur == 0) Error("error parsing the string");
    _svalue.clear();
    for (;;) {
        while (_cur != delim) {
            if (_cur == 0) Error("unfinished string");
            if (_cur == '\n') {
                if (!verbatim) Error("newline in a constant");
                _svalue.push_back('\n');
                _currentline++;
                Next();
                continue;
            }
            if (_cur == '\\' && !verbatim) {
                Next();
                ReadEscape();
                // ReadEscape has already moved past the escape, so an escaped quote never reaches
                // the test for the closing delimiter.
                continue;
            }
            _svalue.push_back((char)_cur);
            Next();
        }
        Next();  // closing quote
        // The quote just passed ends the string only if no second one follows. @"a""b" therefore
        // reads a"b.
        if (verbatim && _cur == '"') {  // "" inside a verbatim string
            _svalue.push_back('"');
            Next();
            continue;
        }
        break;
    }
    if (delim == '\'') {
        if (_svalue.empty()) Error("empty constant");
        if (_svalue.size() > 1) Error("constant too long");
        _nvalue = (SQInteger)_svalue[0];  // char as the platform has it (unsigned on ARM)
        return TK_INTEGER;
    }
    return TK_STRING_LITERAL;
}

// Called with _cur on a digit. A leading 0 selects the base: 0x1F is hexadecimal, 017 is octal
// with value 15, and 0.5 or 08 go on as decimal with the 0 put into buf.
SQInteger SQLexer::ReadNumber() {
    std::string buf;
    if (_cur == '0') {
        Next();
        if (_cur == 'x' || _cur == 'X') {
            Next();
            SQUnsignedInteger v = 0;
            int ndigits = 0;
            while (IsHex(_cur)) {
                v = (v << 4) | (SQUnsignedInteger)HexVal(_cur);
                ndigits++;
                Next();
            }
            // checked once the whole literal is read: the error stands after its last digit
            // "an Hex": the reference's exact text, kept on purpose
            if (ndigits > (int)(sizeof(SQInteger) * 2)) Error("too many digits for an Hex number");
            _nvalue = (SQInteger)v;
            return TK_INTEGER;
        }
        if (_cur >= '0' && _cur <= '7') {
            SQUnsignedInteger v = 0;
            // The loop takes 8 and 9 as well, so that 0179 is reported as an error instead of
            // being split into two tokens.
            while (IsDigit(_cur)) {
                if (_cur > '7') Error("invalid octal number");
                v = v * 8 + (SQUnsignedInteger)(_cur - '0');
                Next();
            }
            _nvalue = (SQInteger)v;
            return TK_INTEGER;
        }
        buf.push_back('0');
    }
    // Digits, dots and exponents run together into one token; the longest prefix that reads
    // as a number is its value ("1.5.3" is 1.5).
    bool isfloat = false;
    while (IsDigit(_cur) || _cur == '.' || _cur == 'e' || _cur == 'E') {
        if (_cur == '.') {
            isfloat = true;
        } else if (_cur == 'e' || _cur == 'E') {
            // An exponent alone makes a float: 1e5 is one even without a dot.
            isfloat = true;
            buf.push_back((char)_cur);
            Next();
            if (_cur == '+' || _cur == '-') { buf.push_back((char)_cur); Next(); }
            // At least one digit must follow the sign. It is not stored here but by the common
            // push below: for 2e-3 this branch adds "e-" and the push adds the 3.
            if (!IsDigit(_cur)) Error("exponent expected");
        }
        buf.push_back((char)_cur);
        Next();
    }
    if (isfloat) {
        _fvalue = (SQFloat)std::strtod(buf.c_str(), nullptr);
        return TK_FLOAT;
    }
    SQUnsignedInteger v = 0;  // wraps beyond 64 bits
    // Only digits can be in buf here, since a dot or exponent has set isfloat. The unsigned type
    // makes the overflow defined: 18446744073709551616 becomes 0.
    for (char c : buf) v = v * 10 + (SQUnsignedInteger)(c - '0');
    _nvalue = (SQInteger)v;
    return TK_INTEGER;
}

// The whole word is read before the lookup, so "format" is not taken for the keyword "for". Case
// matters. The text stays in _svalue only until the next word or string is read.
SQInteger SQLexer::ReadIdentifier() {
    _svalue.clear();
    while (IsAlpha(_cur) || IsDigit(_cur)) {
        _svalue.push_back((char)_cur);
        Next();
    }
    const auto &kw = KeywordMap();
    auto it = kw.find(_svalue);
    return it != kw.end() ? it->second : TK_IDENTIFIER;
}

// Returns the next token and keeps it in _token, having moved the old one to _prevtoken. Each
// operator case tries to extend the token as far as it can before settling for the shorter one.
// The parser relies on _prevtoken and _newlinebefore to find the ends of statements that have no
// ';'.
SQInteger SQLexer::Lex() {
    _prevtoken = _token;
    _newlinebefore = false;
    for (;;) {
        // Set again on each pass, so blanks and comments before the token do not count, and a
        // verbatim string over several lines keeps the line it starts on.
        _tokenline = _currentline;
        int c = _cur;
        switch (c) {
        case 0:
            // Returns without calling Next, so asking again gives TK_EOF again and does not call
            // the read function once more.
            return _token = TK_EOF;
        case '\n':
            _currentline++;
            _newlinebefore = true;
            Next();
            // Set after Next, which has just loaded the first character of the new line, so that
            // character is column 1.
            _currentcolumn = 1;
            continue;
        case ' ': case '\t': case '\r':
            Next();
            continue;
        case '#':
            while (_cur != '\n' && _cur != 0) Next();
            // The line break is left for the next pass, which counts the line and sets
            // _newlinebefore.
            continue;
        case '/':
            Next();
            if (_cur == '*') { Next(); SkipBlockComment(); continue; }
            if (_cur == '/') { while (_cur != '\n' && _cur != 0) Next(); continue; }
            if (_cur == '=') { Next(); return _token = TK_DIVEQ; }
            if (_cur == '>') { Next(); return _token = TK_ATTR_CLOSE; }
            return _token = '/';
        case '=':
            Next();
            if (_cur == '=') { Next(); return _token = TK_EQ; }
            return _token = '=';
        case '<':
            Next();
            if (_cur == '=') {
                Next();
                if (_cur == '>') { Next(); return _token = TK_3WAYSCMP; }
                return _token = TK_LE;
            }
            // "a<-1" is therefore a, "<-" and 1. A comparison with a negative number needs a
            // blank: "a < -1".
            if (_cur == '-') { Next(); return _token = TK_NEWSLOT; }
            if (_cur == '<') { Next(); return _token = TK_SHIFTL; }
            if (_cur == '/') { Next(); return _token = TK_ATTR_OPEN; }
            return _token = '<';
        case '>':
            Next();
            if (_cur == '=') { Next(); return _token = TK_GE; }
            if (_cur == '>') {
                Next();
                if (_cur == '>') { Next(); return _token = TK_USHIFTR; }
                return _token = TK_SHIFTR;
            }
            return _token = '>';
        case '!':
            Next();
            if (_cur == '=') { Next(); return _token = TK_NE; }
            return _token = '!';
        case '@':
            Next();
            // Only a quote directly behind the '@' starts a verbatim string. Otherwise the '@' is
            // a token of its own.
            if (_cur == '"') return _token = ReadString('"', true);
            return _token = '@';
        case '"':
        case '\'':
            return _token = ReadString(c, false);
        // A number cannot start with a dot: ".5" gives the tokens '.' and 5.
        case '.':
            Next();
            if (_cur == '.') {
                Next();
                if (_cur != '.') Error("invalid token '..'");
                Next();
                return _token = TK_VARPARAMS;
            }
            return _token = '.';
        case '&':
            Next();
            if (_cur == '&') { Next(); return _token = TK_AND; }
            return _token = '&';
        case '|':
            Next();
            if (_cur == '|') { Next(); return _token = TK_OR; }
            return _token = '|';
        case ':':
            Next();
            if (_cur == ':') { Next(); return _token = TK_DOUBLE_COLON; }
            return _token = ':';
        case '*':
            Next();
            if (_cur == '=') { Next(); return _token = TK_MULEQ; }
            return _token = '*';
        case '%':
            Next();
            if (_cur == '=') { Next(); return _token = TK_MODEQ; }
            return _token = '%';
        case '-':
            Next();
            if (_cur == '=') { Next(); return _token = TK_MINUSEQ; }
            if (_cur == '-') { Next(); return _token = TK_MINUSMINUS; }
            return _token = '-';
        case '+':
            Next();
            if (_cur == '=') { Next(); return _token = TK_PLUSEQ; }
            if (_cur == '+') { Next(); return _token = TK_PLUSPLUS; }
            return _token = '+';
        default:
            // Digits are tested before letters, so "1a" is the number 1 followed by the identifier
            // a.
            if (IsDigit(c)) return _token = ReadNumber();
            if (IsAlpha(c)) return _token = ReadIdentifier();
            if (c < 0x20 || c == 0x7F) Error("unexpected character(control)");  // no space: the reference's text
            Next();
            return _token = c;  // any other byte is a token of its own; the parser rejects it
        }
    }
}
