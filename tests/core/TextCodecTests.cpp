// The conversion between memory text (UTF-8) and the file's 8-bit text, and the lower-case
// mapping the lookup compares keys with.
#include "TextCodec.h"

#include "Cp1252Encoding.h"
#include "ReferenceUtf8.h"
#include "TableRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Rows print as their names, not as their bytes.
using table_rows::PrintTo;
using table_rows::RowName;

struct ConversionCase {
    std::string name;
    std::string utf8;
    std::string cp1252;
};

// Utf8ToCp1252 of `utf8` gives `cp1252`.
class Utf8ToCp1252Test : public testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8ToCp1252Test, MapsOrGivesQuestionMark)
{
    EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().cp1252);
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf8ToCp1252Test, testing::Values(
    ConversionCase{"Ascii", "from=Ann\r\n", "from=Ann\r\n"},
    ConversionCase{"Latin1", "café ÿ", "caf\xE9 \xFF"},
    ConversionCase{"Cp1252Extras", "€ „quoted“ – Œuvre™ Ÿ", "\x80 \x84quoted\x93 \x96 \x8Cuvre\x99 \x9F"},
    ConversionCase{"OutsideCp1252", "☃ Привет", "? ??????"},
    ConversionCase{"FourByteCharacterIsOneMark", "a😀b", "a?b"},
    ConversionCase{"C1ControlWithoutGlyph", "\xC2\x81\xC2\x80", "\x81?"},
    ConversionCase{"InvalidBytes", "a\xFF" "b\xC3", "a?b?"}
), RowName<ConversionCase>);

// Cp1252ToUtf8 of `cp1252` gives `utf8`.
class Cp1252ToUtf8Test : public testing::TestWithParam<ConversionCase> {};

TEST_P(Cp1252ToUtf8Test, DecodesEveryByte)
{
    EXPECT_EQ(Cp1252ToUtf8(GetParam().cp1252), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Rows, Cp1252ToUtf8Test, testing::Values(
    ConversionCase{"Ascii", "from=Ann", "from=Ann"},
    ConversionCase{"Bytes80To9F", "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ",
                   "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
    ConversionCase{"UndefinedBytesAsC1Controls", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", "\x81\x8D\x8F\x90\x9D"},
    ConversionCase{"BytesA0ToFF", "\xC2\xA0" "é ÿ ß", "\xA0\xE9 \xFF \xDF"},
    ConversionCase{"Nul", "a\0b"s, "a\0b"s}
), RowName<ConversionCase>);

TEST(Cp1252, EveryByteSurvivesTheRoundTrip)
{
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string text = Cp1252ToUtf8(byte);
        EXPECT_TRUE(IsValidUtf8(text)) << "byte " << b;
        EXPECT_EQ(Utf8ToCp1252(text), byte) << "byte " << b;
    }
}

TEST(IsValidUtf8, AcceptsOnlyWellFormedSequences)
{
    for (const std::string& good : {""s, "abc"s, "\0"s, "é"s, "€"s, "😀"s, "\xF4\x8F\xBF\xBF"s, "\xEF\xBB\xBF"s})
        EXPECT_TRUE(IsValidUtf8(good)) << good;
    const std::string bad[] = {
        "\x80",                  // a continuation byte alone
        "\xC3",                  // cut short
        "\xE2\x82",              // cut short
        "\xC3(",                 // no continuation
        "\xC0\xAF",              // overlong "/"
        "\xE0\x80\xAF",          // overlong "/"
        "\xF0\x82\x82\xAC",      // overlong "€"
        "\xED\xA0\x80",          // a surrogate
        "\xF4\x90\x80\x80",      // past U+10FFFF
        "\xF8\x88\x80\x80\x80",  // five bytes
        "\xFF",
        "Ren\xE9",               // Windows-1252
    };
    for (const std::string& b : bad)
        EXPECT_FALSE(IsValidUtf8(b)) << testing::PrintToString(b);
}

// The fast validation against the standard's reading (ReferenceUtf8.h).
void ExpectSameValidation(const std::string& bytes)
{
    const size_t expected = ReferenceValidUtf8Length(bytes);
    ASSERT_EQ(ValidUtf8Length(bytes), expected) << testing::PrintToString(bytes);
    ASSERT_EQ(IsValidUtf8(bytes), expected == bytes.size()) << testing::PrintToString(bytes);
}

// The fast validation (16 bytes of ASCII at a time, the ranges of the standard's table) finds
// the same first invalid byte as the reference, for every sequence of one to three bytes, every
// four-byte lead with the edges of each range after it, and a table of hard cases put at every
// offset in and across the 16-byte steps, cut short by the end of the bytes, and side by side.
TEST(ValidUtf8Length, AgreesWithTheByteByByteReading)
{
    const auto bytesOf = [](std::initializer_list<int> values) {
        std::string s;
        for (const int v : values)
            s += static_cast<char>(v);
        return s;
    };
    for (int a = 0; a < 256; ++a) {
        ExpectSameValidation(bytesOf({a}));
        for (int b = 0; b < 256; ++b) {
            ExpectSameValidation(bytesOf({a, b}));
            if (a >= 0xE0 && a < 0xF0)
                for (int c = 0; c < 256; ++c)
                    ExpectSameValidation(bytesOf({a, b, c}));
        }
    }
    const std::vector<int> edges = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    for (int lead = 0xF0; lead < 0x100; ++lead)
        for (const int b : edges)
            for (const int c : edges)
                for (const int d : edges)
                    ExpectSameValidation(bytesOf({lead, b, c, d}));

    const std::vector<std::string> hard = {
        "\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",         // overlong forms
        "\xED\xA0\x80", "\xED\xBF\xBF", "\xED\x9F\xBF",                    // surrogates, and the last before
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF4\x8F\xBF\xBF",         // past U+10FFFF, and the last
        "\xC3", "\xE2\x82", "\xF0\x9F\x98",                                 // cut short
        "\x80", "\xBF\xBF", "\xFE", "\xFF",                                  // never a lead
        "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF",       // valid
        "\0"s, "\r\n", "a\rb\xE9\rc",                                        // NULs, breaks, 8-bit lines
        "\xC3\r\xA9", "\xE2\n\x82\xAC", "\xC3\xA9\xE9\xC3\xA9\xE2\x82\xAC\xAC",
    };
    for (const std::string& piece : hard) {
        for (size_t before = 0; before <= 33; ++before) {
            const std::string ascii(before, 'a');
            ExpectSameValidation(ascii + piece);
            ExpectSameValidation(ascii + piece + std::string(20, 'z'));
            ExpectSameValidation(ascii + piece + "\xC3\xA9" + std::string(before, '\r') + piece);
            for (const std::string& other : hard)
                ExpectSameValidation(ascii + piece + other);
        }
    }
}

TEST(LowerCase, FollowsTheSystemMappingBeyondAscii)
{
    EXPECT_EQ(LowerCase("FROM"), "from");
    EXPECT_EQ(LowerCase("MeSsAgE=[X]"), "message=[x]");
    EXPECT_EQ(LowerCase("ÄÖÜ ÀÉ"), "äöü àé");
    EXPECT_EQ(LowerCase("ΣΟΦΙΑ Дом"), "σοφια дом");
    EXPECT_EQ(LowerCase("東京 ☃ 1"), "東京 ☃ 1");
}

#ifndef _WIN32
// Files hold UTF-8 here; a line that is not UTF-8 was written by an 8-bit tool.
struct DecodeCase {
    std::string name;
    std::string bytes;
    std::string text;
};

class DecodeFileLineTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFileLineTest, ReadsUtf8ElseWindows1252)
{
    EXPECT_EQ(DecodeFileLine(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Rows, DecodeFileLineTest, testing::Values(
    DecodeCase{"Utf8Unchanged", "Zoë ☃ 東京 😀", "Zoë ☃ 東京 😀"},
    DecodeCase{"Latin1Bytes", "Ren\xE9 M\xFCller", "René Müller"},
    DecodeCase{"Bytes80To9F", "\x93quoted\x94 \x80" "5 \x85", "“quoted” €5 …"},
    DecodeCase{"WholeLineDecidesItsCharset", "\xC3\xA9 \xE9", "Ã© é"},
    DecodeCase{"Empty", "", ""}
), RowName<DecodeCase>);

TEST(EncodeFileText, KeepsEveryCharacterAsUtf8)
{
    for (const std::string& text : {"from=Ann\r\n"s, "Grüße, Zoë — 東京 ☃ Привет 😀"s, "\xC2\x81"s, ""s})
        EXPECT_EQ(EncodeFileText(text), text);
}

TEST(FileText, AccentedAndNonLatinTextRoundTrips)
{
    const std::string text = "Grüße, Zoë — Crème brûlée, 東京, Привет, Καλημέρα ☃ 😀";
    EXPECT_EQ(DecodeFileLine(EncodeFileText(text)), text);
    // Only the Windows-1252 part survives the 8-bit route.
    EXPECT_EQ(Cp1252ToUtf8(Utf8ToCp1252(text)), "Grüße, Zoë — Crème brûlée, ??, ??????, ???????? ? ?");
}
#endif

} // namespace
