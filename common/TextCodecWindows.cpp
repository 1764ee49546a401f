// Files hold the system's ANSI code page; memory holds UTF-8. Both directions go through UTF-16.
#include "TextCodec.h"
#include "WideText.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

int Length(size_t size)
{
    return static_cast<int>(size);
}

std::wstring WideFromCodePage(UINT codePage, std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const int size = MultiByteToWideChar(codePage, 0, bytes.data(), Length(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), Length(bytes.size()), wide.data(), size);
    return wide;
}

std::string CodePageFromWide(UINT codePage, std::wstring_view wide)
{
    if (wide.empty())
        return {};
    // No best fit: a character the code page cannot hold is written as '?', never as a look-alike.
    // UTF-8 takes neither the flag nor a default character.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* fallback = utf8 ? nullptr : "?";
    const int size = WideCharToMultiByte(codePage, flags, wide.data(), Length(wide.size()), nullptr, 0, fallback, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), Length(wide.size()), bytes.data(), size, fallback, nullptr);
    return bytes;
}

// No ANSI code page holds characters beyond the Basic Multilingual Plane; each becomes one '?'
// rather than one per UTF-16 half.
std::wstring WithoutSupplementaryCharacters(std::wstring wide)
{
    std::wstring out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        if (pair) {
            out += L'?';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::wstring WideFromUtf8(std::string_view text)
{
    return WideFromCodePage(CP_UTF8, text);
}

std::string Utf8FromWide(std::wstring_view text)
{
    return CodePageFromWide(CP_UTF8, text);
}

std::string EncodeFileText(std::string_view text)
{
    const UINT codePage = GetACP();
    std::wstring wide = WideFromUtf8(text);
    if (codePage != CP_UTF8)
        wide = WithoutSupplementaryCharacters(std::move(wide));
    return CodePageFromWide(codePage, wide);
}

std::string DecodeFileLine(std::string_view bytes)
{
    return Utf8FromWide(WideFromCodePage(CP_ACP, bytes));
}

void AppendFileLine(std::string& out, std::string_view bytes)
{
    if (AsciiLength(bytes) == bytes.size())
        out.append(bytes);
    else
        out += DecodeFileLine(bytes);
}

// Every ANSI code page, UTF-8 included, reads ASCII as ASCII; a byte of a double-byte character
// set that may follow a lead byte can be ASCII too, but there is no lead byte in ASCII.
size_t LengthDecodedAsIs(std::string_view bytes)
{
    return AsciiLength(bytes);
}

std::string LowerCase(std::string_view text)
{
    const std::wstring wide = WideFromUtf8(text);
    if (wide.empty())
        return {};
    // Not the linguistic casing: keys compare the same under every user language.
    std::wstring lower(wide.size(), L'\0');
    LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE, wide.data(), Length(wide.size()), lower.data(),
                  Length(lower.size()), nullptr, nullptr, 0);
    return Utf8FromWide(lower);
}
