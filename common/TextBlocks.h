#pragma once
// A long text cut into blocks of bounded length, for a text box that lays out a line whole when
// any of it is shown: the same cutting for every toolkit's box, with no toolkit in it. A box puts
// the blocks in one after another (the first screenful before its window shows, the rest in
// slices after the first paint) and remembers where it cut a line, so that the text it gives back
// is the text it was given.
//   - The first kLinesKeptApart lines are one block each; the lines after them are grouped, up to
//     kBlockLines lines or kBlockChars characters to a block, joined by the line break given.
//   - A line longer than kBlockChars is cut into blocks after a space or tab where one lies in the
//     last kSpaceLookBack characters before the cut, otherwise at the cut itself (never between
//     the halves of a surrogate pair).
// A line ends at LF, CR, CR LF or the paragraph separator U+2029.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kLinesKeptApart = 4096;
inline constexpr size_t kBlockLines = 1024;
inline constexpr size_t kBlockChars = 1024;
inline constexpr size_t kSpaceLookBack = 256;

// How a block ends: at a line break of the text, inside a line that goes on in the next block,
// or with the text.
enum class BlockEnd { LineBreak, Cut, TextEnd };

struct TextBlock {
    std::u16string text;
    BlockEnd end = BlockEnd::TextEnd;
};

class TextBlocks {
public:
    // The text of `utf8`, decoded piece by piece as the blocks need it, as QString::fromUtf8 reads
    // it (a byte-order mark at the start dropped, each byte of a broken sequence U+FFFD). The
    // bytes are not copied: they must stay as they are while the blocks are taken.
    TextBlocks(std::string_view utf8, std::u16string_view lineBreak);
    // The same for a text already in UTF-16, also not copied.
    TextBlocks(std::u16string_view utf16, std::u16string_view lineBreak);

    bool AtEnd() const { return ended_; }
    // The next block; only when not AtEnd.
    TextBlock Next();
    // Whether a cut so far found no space to fall after: such a text is best wrapped anywhere.
    bool Unbroken() const { return unbroken_; }

private:
    void Ensure(size_t count);
    bool Decode();
    size_t LineEnd(size_t limit) const;
    TextBlock CutLine(TextBlock block, size_t limit);

    std::string_view utf8_;
    std::u16string_view utf16_;
    size_t offset_ = 0;  // in whichever of the two the text comes from
    std::u16string lineBreak_;
    std::u16string text_;  // decoded and not yet handed out from position_ on
    size_t position_ = 0;
    size_t lines_ = 0;
    bool exhausted_ = false;
    bool ended_ = false;
    bool unbroken_ = false;
};
