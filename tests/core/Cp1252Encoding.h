#pragma once
// UTF-8 to Windows-1252, for the tests alone: the programs never write Windows-1252 (files here
// hold UTF-8, and Windows converts with its own code page), but tests need the bytes an 8-bit
// tool writes. Made by turning the reading side's table round, so the two cannot disagree; a
// character the code page cannot hold becomes '?'.

#include "TextCodec.h"

#include <map>
#include <string>
#include <string_view>

inline std::string Utf8ToCp1252(std::string_view text)
{
    static const std::map<char32_t, char> byteOf = [] {
        std::map<char32_t, char> table;
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            table.emplace(Utf8ToCodePoints(Cp1252ToUtf8(std::string_view(&byte, 1))).front(), byte);
        }
        return table;
    }();
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : Utf8ToCodePoints(text)) {
        const auto found = byteOf.find(c);
        out += found == byteOf.end() ? '?' : found->second;
    }
    return out;
}
