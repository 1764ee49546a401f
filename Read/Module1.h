#pragma once
// The reader's start-up and its file-saving routine.

#include <string>

class QPlainTextEdit;

// Decides whether a message is waiting and, when one is, shows it. Runs before any window
// exists; returns the program's exit status: 0 after a silent end or a closed window, 1 after
// a failure was reported.
int Main();

// Writes the box's current text, plus CR LF, to a new file at `path` and tells the user how it
// went. A name already taken is refused and left untouched.
void SaveTextFile(const QPlainTextEdit& box, const std::string& path);
