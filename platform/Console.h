#pragma once
// The console is the program's only diagnostic output. Lines come from the
// UI thread, the connection thread and many short-lived workers at once, so
// each call below is one write(2) of the whole text: lines never interleave.
#include <string>
#include <string_view>

namespace brightmote::platform {

// Writes `text` followed by a line end, as one write to standard output.
// Safe to call from any thread.
void println(std::string_view text);

// Writes `text` with no line end (the status refresh's "None").
// Safe to call from any thread.
void print(std::string_view text);

// `text` with its control characters written as \xHH (the C0 range below
// 0x20, DEL, and the C1 range U+0080 to U+009F in its UTF-8 form): text
// from outside then shows on the terminal as written, and can't move the
// cursor, clear the screen or retitle the window. Everything else is kept.
std::string escapeControls(std::string_view text);

// Writes `text` and a line end to standard error (errors of callbacks and
// of start-up steps). Safe to call from any thread.
void eprintln(std::string_view text);

}  // namespace brightmote::platform
