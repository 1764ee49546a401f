#include "LineBreaks.h"

namespace {

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

// The length of the box's line break that starts at `at`, 0 for none.
std::size_t BoxBreakAt(std::string_view text, std::size_t at)
{
    if (text[at] == '\n')
        return 1;
    const std::string_view rest = text.substr(at);
    return rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator) ? 3 : 0;
}

} // namespace

bool EndsALine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028'
        || c == u'\u2029';
}

std::u16string AsOneLine(std::u16string_view text, std::size_t* position)
{
    std::u16string joined;
    joined.reserve(text.size());
    const std::size_t at = position ? *position : 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            if (position && i + 1 < at)
                --*position;
            continue;  // the LF that follows becomes the space
        }
        joined += EndsALine(text[i]) ? u' ' : text[i];
    }
    return joined;
}

std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool crBeforeBreak = text[i] == '\r' && i + 1 < text.size() && BoxBreakAt(text, i + 1) != 0;
        const std::size_t breakLength = crBeforeBreak ? 1 + BoxBreakAt(text, i + 1) : BoxBreakAt(text, i);
        if (breakLength == 0) {
            out += text[i];
            continue;
        }
        out += "\r\n";
        i += breakLength - 1;
    }
    return out;
}
