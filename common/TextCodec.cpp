#include "TextCodec.h"

#include <array>

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the C1
// control of the same value, as Windows itself converts them.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool Continues(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

// The well-formed sequences are those of the Unicode standard's table 3-7: the ranges of the
// second byte after E0, ED, F0 and F4 leave out the overlong forms, the surrogates and what lies
// past U+10FFFF; C0, C1 and F5 to FF begin none.
size_t ValidUtf8Length(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        // How many bytes the sequence takes, and the range of its second byte.
        size_t length = 1;
        unsigned char lowest = 0x80, highest = 0xBF;
        if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            lowest = lead == 0xE0 ? 0xA0 : 0x80;
            highest = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            length = 4;
            lowest = lead == 0xF0 ? 0x90 : 0x80;
            highest = lead == 0xF4 ? 0x8F : 0xBF;
        } else if (lead >= 0x80) {
            return i;
        }
        if (length > 1) {
            if (i + length > n || p[i + 1] < lowest || p[i + 1] > highest)
                return i;
            for (size_t k = 2; k < length; ++k)
                if (!Continues(p[i + k]))
                    return i;
        }
        i += length;
    }
    return n;
}

bool IsValidUtf8(std::string_view bytes)
{
    return ValidUtf8Length(bytes) == bytes.size();
}

size_t AsciiLength(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    return i;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// Length of the UTF-8 sequence starting at bytes[i], or 0 when it is not a valid one (the rule
// is ValidUtf8Length's), and its code point.
size_t Utf8SequenceLength(std::string_view bytes, size_t i, char32_t* codePoint)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (ValidUtf8Length(bytes.substr(i, length)) != length)
        return 0;
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
        value = (value << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    *codePoint = value;
    return length;
}

} // namespace

std::u32string Utf8ToCodePoints(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        const size_t length = Utf8SequenceLength(text, i, &c);
        if (length == 0) {
            out += U'\uFFFD';
            ++i;
        } else {
            out += c;
            i += length;
        }
    }
    return out;
}

void AppendCp1252AsUtf8(std::string& out, std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t ascii = AsciiLength(bytes.substr(i));
        out.append(bytes.data() + i, ascii);
        i += ascii;
        if (i == bytes.size())
            break;
        const auto b = static_cast<unsigned char>(bytes[i++]);
        AppendUtf8(out, b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    AppendCp1252AsUtf8(out, bytes);
    return out;
}
