#pragma once
// The reader's file-saving routine on Windows.

#include <string>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Writes `text` (the message box's current text, UTF-8), plus CR LF, to a new file at `path` and
// tells the user how it went, in boxes owned by `window`. A name already taken is refused and
// left untouched.
void SaveTextFile(HWND window, const std::string& text, const std::string& path);
