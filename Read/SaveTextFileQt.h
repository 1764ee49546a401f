#pragma once
// The reader's file-saving routine and the answer to a name already taken, built into the window
// module.

#include <string>

class QPlainTextEdit;
class QString;

// Writes the box's current text, plus CR LF, to a new file at `path` and tells the user how it
// went. A name already taken is refused and left untouched.
void SaveTextFile(const QPlainTextEdit& box, const std::string& path);

