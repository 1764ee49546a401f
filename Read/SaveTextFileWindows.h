#pragma once
// The reader's file-saving routine on Windows.

#include <string>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Writes the box's current text, plus CR LF, to a new file at `path` and tells the user how it
// went. A name already taken is refused and left untouched.
void SaveTextFile(HWND box, const std::string& path);
