// Line editing on a Linux terminal: the keys a console user expects (cursor keys, Home/End,
// Backspace/Delete, Up/Down through this session's lines) and no escape bytes in a line.
#ifndef CORVANE_LINE_EDITOR_H
#define CORVANE_LINE_EDITOR_H

#include <cstddef>
#include <string>

enum class EditResult { Line, End, Interrupt };

// True when standard input and output are terminals that can be edited on; elsewhere lines
// are read from the stream as they come.
bool lineEditorUsable();

// Reads one line in the terminal's raw mode, after whatever prompt is on the screen. End:
// Ctrl-D on an empty line (or the terminal went away). Interrupt: Ctrl-C.
EditResult editLine(std::string &line);

// What stands on the screen's current line before the cursor, where a line is typed after:
// set by a prompt, followed through what scripts print. The editor needs its width for lines
// that wrap, and shows it again after the program was stopped (Ctrl-Z) and continued.
void setPrompt(const std::string &text);
void notePrinted(const char *s, std::size_t n);

#endif
