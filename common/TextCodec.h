#pragma once
// Conversion between the text held in memory (UTF-8) and the 8-bit text stored in files.
// On Windows files hold the system's ANSI code page; elsewhere UTF-8, and a line that is not
// valid UTF-8 is read as Windows-1252, so files written by 8-bit tools still read sensibly.
// Neither direction adds or expects a byte-order mark.

#include <string>
#include <string_view>

// Memory text (UTF-8) to the bytes written to a file.
std::string EncodeFileText(std::string_view text);
// One line's bytes as read from a file to memory text (UTF-8).
std::string DecodeFileLine(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);

// The system's lower-case mapping, applied character by character.
std::string LowerCase(std::string_view text);

// Code points of valid UTF-8 text, and back.
std::u32string Utf8ToCodePoints(std::string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);
