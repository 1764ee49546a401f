// A long text cut into blocks for a text box, without any box: where blocks end, how lines are
// grouped and long lines cut, and that the blocks put together again are the text.
#include "TextBlocks.h"

#include "TableRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using table_rows::PrintTo;
using table_rows::RowName;

// A block as the table writes it: its text as UTF-8, then "|" for a line break after it, "~" for
// a cut, nothing at the end of the text.
std::string Written(const TextBlock& block)
{
    std::string text;
    for (const char16_t c : block.text)
        text += c < 0x80 ? static_cast<char>(c) : '?';
    return text + (block.end == BlockEnd::LineBreak ? "|" : block.end == BlockEnd::Cut ? "~" : "");
}

std::vector<TextBlock> AllBlocks(TextBlocks blocks)
{
    std::vector<TextBlock> all;
    while (!blocks.AtEnd())
        all.push_back(blocks.Next());
    return all;
}

std::vector<std::string> WrittenBlocks(std::string_view utf8, std::u16string_view lineBreak = u"/")
{
    std::vector<std::string> written;
    for (const TextBlock& block : AllBlocks(TextBlocks(utf8, lineBreak)))
        written.push_back(Written(block));
    return written;
}

std::string Lines(size_t count, std::string_view line = "x")
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text.append(line).append("\n");
    return text;
}

struct BlocksCase {
    std::string name;
    std::string utf8;
    std::vector<std::string> blocks;  // the first ones given, or all when `all`
    bool all;
};

class TextBlocksTest : public testing::TestWithParam<BlocksCase> {};

TEST_P(TextBlocksTest, EndsBlocksWhereTheRulesSay)
{
    const BlocksCase& row = GetParam();
    std::vector<std::string> got = WrittenBlocks(row.utf8);
    if (!row.all)
        got.resize(std::min(got.size(), row.blocks.size()));
    EXPECT_EQ(got, row.blocks);
}

std::vector<BlocksCase> BlocksCases()
{
    const std::string x1024(1024, 'x');
    const std::string x1023(1023, 'x');
    const std::string words = [] {
        std::string text;
        while (text.size() < 1100)
            text += "word ";
        return text;
    }();
    return {
        {"Empty", "", {""}, true},
        {"OneLine", "Lunch at one", {"Lunch at one"}, true},
        {"EveryBreak", "a\r\nb\rc\nd\xE2\x80\xA9" "e", {"a|", "b|", "c|", "d|", "e"}, true},
        {"BreakAtTheEndGivesAnEmptyLast", "a\r\n", {"a|", ""}, true},
        {"CrThenCrLf", "a\r\r\nb", {"a|", "|", "b"}, true},
        {"LineSeparatorIsNoBreak", "a\xE2\x80\xA8" "b", {"a?b"}, true},
        {"LongLineCutEveryBlock", std::string(2500, 'x'), {x1024 + "~", x1024 + "~", std::string(452, 'x')}, true},
        {"LineOfExactlyABlock", x1024 + "\nz", {x1024 + "|", "z"}, true},
        {"CutAfterTheLastSpaceNearTheEnd", words, {words.substr(0, 1020) + "~", words.substr(1020)}, true},
        {"CutNeverSplitsASurrogatePair", x1023 + "\xF0\x9F\x98\x80" + "yy", {x1023 + "~", "??yy"}, true},
        {"LinesAfterTheFirstAreGrouped", Lines(4096) + "a\nb\nc", {}, false},
        {"ByteOrderMarkDropped", "\xEF\xBB\xBFhi", {"hi"}, true},
        {"BrokenSequenceIsReplaced", "a\xFF" "b\xC3", {"a?b?"}, true},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, TextBlocksTest, testing::ValuesIn(BlocksCases()), RowName<BlocksCase>);

// The first lines are a block each; after them lines are grouped by the line break given, up to
// kBlockLines lines or kBlockChars characters, and a long line is never grouped but cut.
TEST(TextBlocks, GroupsTheLaterLines)
{
    const std::vector<std::string> blocks = WrittenBlocks(Lines(kLinesKeptApart) + Lines(kBlockLines + 1, "") + "end");
    ASSERT_EQ(blocks.size(), kLinesKeptApart + 2);
    EXPECT_EQ(blocks[kLinesKeptApart - 1], "x|");
    EXPECT_EQ(blocks[kLinesKeptApart], std::string(kBlockLines - 1, '/') + "|");
    EXPECT_EQ(blocks[kLinesKeptApart + 1], "/end");

    const std::string b(300, 'b');
    const std::string longLines = Lines(kLinesKeptApart) + Lines(4, b) + std::string(1500, 'c');
    const std::vector<std::string> bounded = WrittenBlocks(longLines, u"\r\n");
    ASSERT_EQ(bounded.size(), kLinesKeptApart + 4);
    EXPECT_EQ(bounded[kLinesKeptApart], b + "\r\n" + b + "\r\n" + b + "|");
    EXPECT_EQ(bounded[kLinesKeptApart + 1], b + "|");
    EXPECT_EQ(bounded[kLinesKeptApart + 2], std::string(1024, 'c') + "~");
    EXPECT_EQ(bounded[kLinesKeptApart + 3], std::string(476, 'c'));
}

// Put together again (a line break where a block ended at one, nothing at a cut), the blocks are
// the decoded text, whatever its shape and wherever the decoding's pieces end.
TEST(TextBlocks, PutTogetherAreTheText)
{
    const std::vector<std::string> texts = {
        Lines(20000, "and then"), std::string(300000, 'x'), std::string(100000, '\r'),
        Lines(30000, "caf\xC3\xA9 \xF0\x9F\x98\x80"), std::string(16383, 'a') + "\xC3\xA9" + std::string(300000, 'b'),
        std::string(16382, 'a') + "\xE2\x82\xAC" + std::string(262142, 'b') + "\xF0\x9F\x98\x80" + "end",
    };
    for (const std::string& text : texts) {
        TextBlocks blocks(text, u"\n");
        std::u16string joined;
        while (!blocks.AtEnd()) {
            const TextBlock block = blocks.Next();
            EXPECT_LE(block.text.size(), kBlockLines * 2 + kBlockChars);
            joined += block.text;
            if (block.end == BlockEnd::LineBreak)
                joined += u'\n';
        }
        std::u16string expected;
        for (size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t c = length == 1 ? lead : lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k)
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
                continue;  // CR LF is one break
            }
            if (c == U'\r')
                c = U'\n';
            if (c < 0x10000) {
                expected += static_cast<char16_t>(c);
            } else {
                expected += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                expected += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            i += length;
        }
        EXPECT_TRUE(joined == expected) << "a text of " << text.size() << " bytes";
    }
}

// A text already in UTF-16 (a paste) is cut the same way.
TEST(TextBlocks, TakesUtf16AsItIs)
{
    std::vector<std::string> written;
    const std::u16string text = u"a\r\nb" + std::u16string(1500, u'y');
    for (const TextBlock& block : AllBlocks(TextBlocks(std::u16string_view(text), u"/")))
        written.push_back(Written(block));
    EXPECT_EQ(written, (std::vector<std::string>{"a|", "b" + std::string(1023, 'y') + "~", std::string(477, 'y')}));
}

} // namespace
