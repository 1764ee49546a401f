#pragma once
// Conversion between the text held in memory (UTF-8) and the 8-bit text stored in files.
// On Windows files hold the system's ANSI code page when it holds the whole text exactly, and
// UTF-8 otherwise; elsewhere UTF-8. A line that is valid UTF-8 is read as UTF-8, any other in
// the 8-bit page (Windows: the ANSI code page; elsewhere Windows-1252), so files written by 8-bit
// tools still read sensibly. Neither direction adds or expects a byte-order mark.

#include <string>
#include <string_view>

// Memory text (UTF-8) to the bytes written to a file.
std::string EncodeFileText(std::string_view text);
// One line's bytes as read from a file to memory text (UTF-8).
std::string DecodeFileLine(std::string_view bytes);
// The same, appended to `out`.
void AppendFileLine(std::string& out, std::string_view bytes);

// The length of the longest start of `bytes` made of whole, valid UTF-8 sequences: the offset of
// the first byte that begins no valid sequence (a stray continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF, a sequence cut short), or bytes.size().
size_t ValidUtf8Length(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
// The length of the ASCII (bytes below 0x80) at the start of `bytes`.
size_t AsciiLength(std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);
void AppendCp1252AsUtf8(std::string& out, std::string_view bytes);

// The system's lower-case mapping, applied character by character.
std::string LowerCase(std::string_view text);

// Code points of valid UTF-8 text, and back.
std::u32string Utf8ToCodePoints(std::string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);
