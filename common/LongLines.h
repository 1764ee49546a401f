#pragma once
// Long lines cut for a box whose word wrap grows with the square of a line's length: the Win32
// EDIT lays a line out again for every row it wraps it into. No other change is made to the text.
// The cut is the EDIT's own soft line break, CR CR LF, which it shows as the end of a wrapped row
// and which no message text holds, since every CR of a message is followed by its LF.
// Texts are UTF-8; lengths are counted in UTF-16 code units, the box's characters.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view kLineCut = "\r\r\n";
// No row of the box is longer: the longest at which the EDIT under Wine still shows a 64 KiB line
// within three times the window of a short message (docs/short-messages.md).
inline constexpr std::size_t kLongestBoxLine = 1280;
// A cut goes after the last space or tab among this many characters before it, where there is
// one; otherwise at the length itself, never between the halves of a surrogate pair.
inline constexpr std::size_t kCutRoom = kLongestBoxLine / 4;

// `text` with a cut wherever a line (ended by CR LF) would be longer than kLongestBoxLine.
std::string WithLineCuts(std::string_view text);

// `text` without any cut: the text that WithLineCuts was given, whatever the user typed since
// around the cuts.
std::string WithoutLineCuts(std::string_view text);
