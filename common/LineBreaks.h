#pragma once
// Line breaks between the toolkits' boxes and the core's text, the same for every toolkit.
// The core's text is UTF-8 with CR LF between the lines of a message.

#include <cstddef>
#include <string>
#include <string_view>

// Whether `c` ends a line in a box: LF, CR, VT, FF, NEL and the line and paragraph separators.
bool EndsALine(char16_t c);

// One line for a single-line box (From, To): each line break (CR LF as one, and every other
// character that ends a line) becomes one space. `position`, a place in the text, moves with it.
std::u16string AsOneLine(std::u16string_view text, std::size_t* position = nullptr);

// A box's text (UTF-8) with the core's line breaks: each LF, line separator and paragraph
// separator becomes CR LF, together with a CR just before it; a lone CR stays as it is.
std::string WithCrLf(std::string_view text);
