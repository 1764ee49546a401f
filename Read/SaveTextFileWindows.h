#pragma once
// The reader's file-saving routine on Windows.

#include <string>

class EditFill;

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Writes the message box's current text (`box`, the fill that holds it), plus CR LF, to a new file
// at `path` and tells the user how it went, in boxes owned by `window`. A name already taken is
// refused and left untouched.
void SaveTextFile(HWND window, const EditFill& box, const std::string& path);
