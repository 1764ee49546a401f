// Files hold UTF-8, the system's own charset here.
#include "TextCodec.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

std::string EncodeFileText(std::string_view text)
{
    return std::string(text);
}

std::string DecodeFileLine(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

void AppendFileLine(std::string& out, std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        out.append(bytes);
    else
        AppendCp1252AsUtf8(out, bytes);
}

std::string LowerCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool ascii = true;
    for (const char ch : text) {
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
        out += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    if (ascii)
        return out;

    // The process keeps the "C" locale; a private UTF-8 locale gives the Unicode mapping.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    out.clear();
    for (const char32_t c : Utf8ToCodePoints(text)) {
        const char32_t lower = utf8 ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8))
                                    : ((c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c);
        AppendUtf8(out, lower);
    }
    return out;
}
