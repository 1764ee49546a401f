// Files hold the system's ANSI code page, or UTF-8 for a text the code page cannot hold; memory
// holds UTF-8. A line that is valid UTF-8 reads as UTF-8, any other through the code page.
#include "TextCodec.h"
#include "WideText.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>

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
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), Length(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), Length(wide.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The text in the ANSI code page `codePage`, or nothing when a character of it has no exact
// mapping there: no best fit ("a" for "ä"), no default character.
std::optional<std::string> ExactlyInCodePage(UINT codePage, std::wstring_view wide)
{
    if (wide.empty())
        return std::string();
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), Length(wide.size()), nullptr, 0,
                                         nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), Length(wide.size()), bytes.data(), size, nullptr,
                        &usedDefault);
    return bytes;
}

// Whether every line of `bytes` (cut at CRs, as the reader cuts them) reads back as `text`. A
// line of the code page's bytes that happens to be valid UTF-8 ("Ã¼" in Windows-1252 is the
// UTF-8 of "ü") would be read as UTF-8, so such a text is not written in the code page.
bool ReadsBackAs(std::string_view bytes, std::string_view text)
{
    std::string read;
    read.reserve(text.size());
    for (size_t at = 0;;) {
        const size_t cr = bytes.find('\r', at);
        AppendFileLine(read, bytes.substr(at, cr == std::string_view::npos ? std::string_view::npos : cr - at));
        if (cr == std::string_view::npos)
            break;
        read += '\r';
        at = cr + 1;
    }
    return read == text;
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

// The ANSI code page when it holds the whole text exactly and reads back as it; otherwise the
// whole text as UTF-8, so that no character is lost. ASCII is both.
std::string EncodeFileText(std::string_view text)
{
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8 || AsciiLength(text) == text.size())
        return std::string(text);
    if (auto bytes = ExactlyInCodePage(codePage, WideFromUtf8(text)); bytes && ReadsBackAs(*bytes, text))
        return std::move(*bytes);
    return std::string(text);
}

std::string DecodeFileLine(std::string_view bytes)
{
    std::string text;
    AppendFileLine(text, bytes);
    return text;
}

void AppendFileLine(std::string& out, std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        out.append(bytes);
    else
        out += Utf8FromWide(WideFromCodePage(CP_ACP, bytes));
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
