// printf-style output in pieces: C's printf cannot take a string longer than INT_MAX through
// one %s (it fails, and a sanitizer stops the program), so the host's print function writes
// each string argument and the text between conversions itself, at most a piece at a time.
#ifndef CORVANE_PRINT_PIECES_H
#define CORVANE_PRINT_PIECES_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Receives the output, piece by piece (n > 0 bytes at data).
using PieceWriter = void (*)(void *ctx, const char *data, std::size_t n);

// Below INT_MAX: what one call of the C library's output functions is given at most.
constexpr std::size_t kMaxPrintPiece = std::size_t(1) << 30;

// Formats fmt with args as vprintf does and hands the result to write in pieces of at most
// maxpiece bytes. Conversions other than %s and %% are formatted one at a time by the C
// library (each fits a small buffer). Returns false when fmt has a conversion it cannot take,
// after writing what came before it.
bool formatInPieces(PieceWriter write, void *ctx, std::size_t maxpiece, const char *fmt, va_list args);

// formatInPieces to a stream, in pieces of kMaxPrintPiece.
void printInPieces(std::FILE *out, const char *fmt, va_list args);

#endif
