#include "LongLines.h"

namespace {

// The UTF-16 code units of the character that starts with `byte`: two for one beyond the Basic
// Multilingual Plane (four bytes of UTF-8), one for any other, none for a continuation byte.
std::size_t CodeUnits(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    if ((value & 0xC0) == 0x80)
        return 0;
    return value >= 0xF0 ? 2 : 1;
}

} // namespace

std::string WithLineCuts(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / kLongestBoxLine * kLineCut.size());
    std::size_t row = 0;         // where the row being measured starts
    std::size_t units = 0;       // its length so far
    std::size_t space = 0;       // just after its last space or tab; 0 for none
    std::size_t unitsToSpace = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i).starts_with("\r\n")) {
            ++i;
            units = space = 0;
            continue;
        }
        const std::size_t width = CodeUnits(text[i]);
        if (width != 0 && units + width > kLongestBoxLine) {
            const bool atSpace = space != 0 && units - unitsToSpace <= kCutRoom;
            const std::size_t cut = atSpace ? space : i;
            out.append(text, row, cut - row);
            out += kLineCut;
            row = cut;
            units = atSpace ? units - unitsToSpace : 0;
            space = 0;
        }
        units += width;
        if (text[i] == ' ' || text[i] == '\t') {
            space = i + 1;
            unitsToSpace = units;
        }
    }
    out.append(text, row);
    return out;
}

std::string WithoutLineCuts(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at; (at = text.find(kLineCut)) != std::string_view::npos; text.remove_prefix(at + kLineCut.size()))
        out.append(text.substr(0, at));
    out.append(text);
    return out;
}
