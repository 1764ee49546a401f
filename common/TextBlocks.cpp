#include "TextBlocks.h"

#include <algorithm>

namespace {

// Each piece is decoded as it is needed; the first is just enough for a first screenful.
constexpr size_t kPiece = 256 * 1024;
constexpr size_t kFirstPiece = 16 * 1024;

bool EndsLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2029';
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool Continues(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The code point of the valid UTF-8 sequence at the start of `bytes` and its length, or length 0
// when none starts there (cut short by the end included).
char32_t SequenceAt(std::string_view bytes, size_t& length)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > bytes.size()) {
        length = 0;
        return 0;
    }
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(bytes[k]);
        if (!Continues(c)) {
            length = 0;
            return 0;
        }
        value = (value << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no valid sequence.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        length = 0;
    return value;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

// How many bytes at the end of `bytes` may begin a sequence that the next bytes complete.
size_t OpenTail(std::string_view bytes)
{
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (!Continues(c))
            return c >= 0xC2 && back < (c < 0xE0 ? 2u : c < 0xF0 ? 3u : 4u) ? back : 0;
    }
    return 0;
}

} // namespace

TextBlocks::TextBlocks(std::string_view utf8, std::u16string_view lineBreak) : utf8_(utf8), lineBreak_(lineBreak)
{
    if (utf8_.starts_with("\xEF\xBB\xBF"))
        offset_ = 3;
}

TextBlocks::TextBlocks(std::u16string_view utf16, std::u16string_view lineBreak)
    : utf16_(utf16), lineBreak_(lineBreak)
{
}

// Decodes the next piece onto the text; false when nothing was left.
bool TextBlocks::Decode()
{
    if (!utf16_.empty()) {
        if (offset_ >= utf16_.size())
            return false;
        const std::u16string_view piece = utf16_.substr(offset_, offset_ == 0 ? kFirstPiece : kPiece);
        text_ += piece;
        offset_ += piece.size();
        return true;
    }
    if (offset_ >= utf8_.size())
        return false;
    std::string_view piece = utf8_.substr(offset_, offset_ == 0 ? kFirstPiece : kPiece);
    if (offset_ + piece.size() < utf8_.size())
        piece.remove_suffix(OpenTail(piece));
    for (size_t i = 0; i < piece.size();) {
        size_t length = 0;
        const char32_t c = SequenceAt(piece.substr(i), length);
        AppendUtf16(text_, length == 0 ? U'\uFFFD' : c);
        i += std::max<size_t>(length, 1);
    }
    offset_ += std::max<size_t>(piece.size(), 1);
    return true;
}

// At least `count` characters from position_ on, unless the text ends first.
void TextBlocks::Ensure(size_t count)
{
    while (!exhausted_ && text_.size() - position_ < count) {
        if (position_ >= 1024 * 1024) {
            text_.erase(0, position_);
            position_ = 0;
        }
        exhausted_ = !Decode();
    }
}

// Where the line from position_ ends, or `limit` when it does not end before.
size_t TextBlocks::LineEnd(size_t limit) const
{
    size_t end = position_;
    while (end < limit && !EndsLine(text_[end]))
        ++end;
    return end;
}

// The rest of `block` from a line that goes on past `limit`: cut after a space near the limit,
// else at the limit, but not between the halves of a surrogate pair.
TextBlock TextBlocks::CutLine(TextBlock block, size_t limit)
{
    size_t at = limit;
    for (size_t i = limit; i > position_ && i + kSpaceLookBack > limit; --i) {
        if (text_[i - 1] == u' ' || text_[i - 1] == u'\t') {
            at = i;
            break;
        }
    }
    if (at == limit && limit > position_ + 1 && IsHighSurrogate(text_[limit - 1]) && IsLowSurrogate(text_[limit]))
        at = limit - 1;
    unbroken_ = unbroken_ || at >= limit - 1;
    block.text.append(text_, position_, at - position_);
    position_ = at;
    block.end = BlockEnd::Cut;
    return block;
}

TextBlock TextBlocks::Next()
{
    TextBlock block;
    size_t lines = 0;
    for (;;) {
        // One line, or as much of it as fits; what decides it is decoded by now.
        Ensure(kBlockChars + 2);
        const size_t limit = std::min(text_.size(), position_ + (kBlockChars - block.text.size()));
        const size_t end = LineEnd(limit);
        if (end == limit && limit < text_.size() && !EndsLine(text_[limit])) {
            if (lines > 0)
                return block;  // a grouped block ends before a long line rather than cutting it early
            return CutLine(std::move(block), limit);
        }
        if (lines > 0)
            block.text += lineBreak_;
        block.text.append(text_, position_, end - position_);
        ++lines;
        ++lines_;
        if (end == text_.size()) {
            position_ = end;
            ended_ = true;
            block.end = BlockEnd::TextEnd;
            return block;
        }
        position_ = end + 1;
        if (text_[end] == u'\r' && position_ < text_.size() && text_[position_] == u'\n')
            ++position_;
        block.end = BlockEnd::LineBreak;
        if (lines_ <= kLinesKeptApart || lines >= kBlockLines || block.text.size() >= kBlockChars)
            return block;
    }
}
