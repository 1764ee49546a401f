#pragma once
// Windows only: the core's UTF-8 text to and from the UTF-16 that the wide-character API takes.
// A sequence that is not valid UTF-8 becomes U+FFFD.

#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
