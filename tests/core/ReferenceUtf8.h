#pragma once
// UTF-8 validation the way it reads in the standard, for the tests and the fuzzer to hold the
// fast validation against: each sequence decoded byte by byte, its value then checked against
// the shortest form, the surrogates and U+10FFFF.

#include <cstddef>
#include <string_view>

// The length of the valid UTF-8 at the start of `bytes`.
inline size_t ReferenceValidUtf8Length(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t length = 1;
        char32_t value = lead;
        char32_t minimum = 0;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0)
                length = 2, value = lead & 0x1F, minimum = 0x80;
            else if ((lead & 0xF0) == 0xE0)
                length = 3, value = lead & 0x0F, minimum = 0x800;
            else if ((lead & 0xF8) == 0xF0)
                length = 4, value = lead & 0x07, minimum = 0x10000;
            else
                return i;
        }
        if (i + length > bytes.size())
            return i;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return i;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += length;
    }
    return bytes.size();
}
