// Long lines cut for the Win32 EDIT: where the cuts go (after a space or tab near the length,
// otherwise at it, never inside a character), that no row of the result is longer than the
// length, and that removing the cuts gives the text back.
#include "LongLines.h"

#include "TableRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using table_rows::PrintTo;
using table_rows::RowName;

constexpr std::size_t L = kLongestBoxLine;
const std::string kCut(kLineCut);

std::string Repeat(std::string_view unit, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}

// The rows of a text in the box: the runs between line breaks (CR LF) and cuts.
std::vector<std::string> Rows(std::string_view text)
{
    std::vector<std::string> rows;
    std::string row;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool cut = text.substr(i).starts_with(kLineCut);
        if (cut || text.substr(i).starts_with("\r\n")) {
            rows.push_back(row);
            row.clear();
            i += cut ? 2 : 1;
        } else {
            row += text[i];
        }
    }
    rows.push_back(row);
    return rows;
}

std::size_t CodeUnits(std::string_view utf8)
{
    std::size_t units = 0;
    for (const char byte : utf8) {
        const auto value = static_cast<unsigned char>(byte);
        units += (value & 0xC0) == 0x80 ? 0 : value >= 0xF0 ? 2 : 1;
    }
    return units;
}

struct CutRow {
    const char* name;
    std::string text;
    std::string cut;  // the text with its cuts
};

const std::string kWord = "word ";
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16
const std::string kEAcute = "\xC3\xA9";         // one UTF-16 unit, two bytes

const CutRow kCutRows[] = {
    {"short_text_unchanged", "Lunch at one\r\nin the canteen", "Lunch at one\r\nin the canteen"},
    {"empty", "", ""},
    {"line_of_the_length_unchanged", Repeat("x", L), Repeat("x", L)},
    {"one_more_cut_at_the_length", Repeat("x", L + 1), Repeat("x", L) + kCut + "x"},
    {"unbroken_cut_at_every_length", Repeat("x", 3 * L + 5),
     Repeat("x", L) + kCut + Repeat("x", L) + kCut + Repeat("x", L) + kCut + Repeat("x", 5)},
    // The words that fit whole stay on the row, each with its space.
    {"words_cut_after_the_last_space", Repeat(kWord, L / 5 + 1) + "end",
     Repeat(kWord, L / 5) + kCut + kWord + "end"},
    {"space_within_room_taken", Repeat("x", L - 10) + " " + Repeat("y", 20),
     Repeat("x", L - 10) + " " + kCut + Repeat("y", 20)},
    {"tab_counts_as_a_space", Repeat("x", L - 10) + "\t" + Repeat("y", 20),
     Repeat("x", L - 10) + "\t" + kCut + Repeat("y", 20)},
    {"space_too_far_back_cut_at_the_length", "a " + Repeat("x", L + 10),
     "a " + Repeat("x", L - 2) + kCut + Repeat("x", 12)},
    {"space_just_past_the_room_cut_at_the_length",
     Repeat("x", L - kCutRoom - 2) + " " + Repeat("y", kCutRoom + 5),
     Repeat("x", L - kCutRoom - 2) + " " + Repeat("y", kCutRoom + 1) + kCut + Repeat("y", 4)},
    {"line_break_starts_a_new_row", Repeat("x", L) + "\r\n" + Repeat("y", L),
     Repeat("x", L) + "\r\n" + Repeat("y", L)},
    {"lone_lf_does_not_end_a_row", Repeat("x", L / 2) + "\n" + Repeat("y", L / 2 + 5),
     Repeat("x", L / 2) + "\n" + Repeat("y", L / 2 - 1) + kCut + Repeat("y", 6)},
    {"each_long_line_of_several", "top\r\n" + Repeat("x", L + 2) + "\r\n\r\n" + Repeat("y", L + 1),
     "top\r\n" + Repeat("x", L) + kCut + "xx\r\n\r\n" + Repeat("y", L) + kCut + "y"},
    {"surrogate_pairs_fill_the_row", Repeat(kEmoji, L / 2 + 1), Repeat(kEmoji, L / 2) + kCut + kEmoji},
    {"surrogate_pair_never_split", "a" + Repeat(kEmoji, L / 2 + 1),
     "a" + Repeat(kEmoji, L / 2 - 1) + kCut + Repeat(kEmoji, 2)},
    {"two_byte_characters_count_once", Repeat(kEAcute, L + 1), Repeat(kEAcute, L) + kCut + kEAcute},
};

class WhereCutsGo : public testing::TestWithParam<CutRow> {};

TEST_P(WhereCutsGo, CutsAndRoundTrip)
{
    const CutRow& row = GetParam();
    const std::string cut = WithLineCuts(row.text);
    EXPECT_EQ(cut, row.cut);
    EXPECT_EQ(WithoutLineCuts(cut), row.text);
}

INSTANTIATE_TEST_SUITE_P(LongLines, WhereCutsGo, testing::ValuesIn(kCutRows), RowName<CutRow>);

// Every shape of a 64 KiB message: no row longer than the length, and the cuts removed give the
// text back, byte for byte.
TEST(LongLines, EveryShapeOfALongMessage)
{
    const std::size_t size = 64 * 1024;
    const std::string shapes[] = {
        Repeat("x", size),
        Repeat(kWord, size / kWord.size()),
        Repeat("and then we went down to the harbour to look at the boats\r\n", size / 60),
        Repeat("a\r\n", size / 3),
        Repeat("\r\n", size / 2),
        Repeat(kEmoji + "x", size / 5),
        Repeat(Repeat("x", L - 1) + " ", 40) + Repeat("\t", L * 3),
        Repeat("ab\n", size / 3),
    };
    for (const std::string& text : shapes) {
        const std::string cut = WithLineCuts(text);
        for (const std::string& row : Rows(cut))
            ASSERT_LE(CodeUnits(row), L);
        EXPECT_EQ(WithoutLineCuts(cut), text);
    }
}

// What the user did to the box's text around the cuts stays; only the cuts go.
TEST(LongLines, RemovalKeepsEverythingButTheCuts)
{
    EXPECT_EQ(WithoutLineCuts("typed " + kCut + "here\r\n" + kCut), "typed here\r\n");
    EXPECT_EQ(WithoutLineCuts("a\r\nb\rc\nd"), "a\r\nb\rc\nd");
    // A lone CR just before a cut stays.
    EXPECT_EQ(WithoutLineCuts("a\r" + kCut + "b"), "a\rb");
}

} // namespace
