// Display widths of UTF-8 text at a terminal.
#ifndef CORVANE_CHAR_WIDTH_H
#define CORVANE_CHAR_WIDTH_H

#include <cstddef>
#include <string>

// Columns a character takes: 0 (combining marks, format characters), 1 or 2 (wide and full
// width characters).
int charWidth(char32_t c);

// The character whose UTF-8 form starts at s[at] (at < s.size()) into c; returns its length in
// bytes. A byte that starts no valid form stands alone, as U+FFFD.
std::size_t decodeUtf8(const std::string &s, std::size_t at, char32_t &c);

#endif
