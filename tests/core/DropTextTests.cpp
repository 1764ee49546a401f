// The drop file's line format on bytes in memory: what the composer writes, how the reader looks
// a field up, reads the whole message and decides whether one is waiting, and how lines are cut.
#include "DropText.h"
#include "ReferenceDropText.h"

#include "Fixtures.h"
#include "TableRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

using fixtures::kExampleDropFile;
using fixtures::kExampleMessage;

// A line far longer than any other in the tables, with breaks right after it.
constexpr size_t kLongLine = 48 * 1024;

std::string Lookup(std::string_view key, std::string_view bytes)
{
    return LookupField(key, bytes);
}

// Rows print as their names, not as their bytes.
using table_rows::PrintTo;
using table_rows::RowName;

// ---------------------------------------------------------------------------------------------
// Writing: FormatMessageFile gives the file's bytes exactly.

struct FormatCase {
    std::string name;
    std::string sender, recipient, message;
    std::string file;
    size_t length;
};

class FormatMessageFileTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatMessageFileTest, GivesTheFileByteForByte)
{
    const FormatCase& row = GetParam();
    const std::string file = FormatMessageFile(row.sender, row.recipient, row.message);
    EXPECT_EQ(file, row.file);
    EXPECT_EQ(file.size(), row.length);
}

std::vector<FormatCase> FormatCases()
{
    return {
        FormatCase{"TwoLineExample", "Ann", "Bob", kExampleMessage, kExampleDropFile, 63},
        FormatCase{"AllEmpty", "", "", "", "[msg]\r\nfrom=\r\nto=\r\nmessage=\r\n", 29},
        FormatCase{"NothingTrimmedOrEscaped", " A=B ", "\tBob ", "  x  ",
                   "[msg]\r\nfrom= A=B \r\nto=\tBob \r\nmessage=  x  \r\n", 44},
        FormatCase{"MessageEndingInLineBreak", "Ann", "Bob", "Bye\r\n",
                   "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Bye\r\n\r\n", 40},
        FormatCase{"MessageStartingWithLineBreak", "", "", "\r\nHi",
                   "[msg]\r\nfrom=\r\nto=\r\nmessage=\r\nHi\r\n", 33},
        // From and To are one line each: a pasted line break cannot start a line of its own.
        FormatCase{"LineBreaksInSenderAndRecipientBecomeSpaces", "Ann\nmessage=Forged text", "Bob\r\nto=Eve\rX", "Hi",
                   "[msg]\r\nfrom=Ann message=Forged text\r\nto=Bob  to=Eve X\r\nmessage=Hi\r\n", 67},
#ifndef _WIN32
        // Files hold UTF-8 here, so a character no 8-bit code page holds is kept.
        FormatCase{"TextOutsideCp1252StaysUtf8", "Zoë", "Дмитрий", "☃ 東京",
                   "[msg]\r\nfrom=Zo\xC3\xAB\r\nto=\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9\r\n"
                   "message=\xE2\x98\x83 \xE6\x9D\xB1\xE4\xBA\xAC\r\n", 57},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, FormatMessageFileTest, testing::ValuesIn(FormatCases()), RowName<FormatCase>);

// ---------------------------------------------------------------------------------------------
// Looking up one field.

struct LookupCase {
    std::string name;
    std::string file;
    std::string key;
    std::string value;
};

class LookupFieldTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupFieldTest, YieldsTheFirstMatchingValue)
{
    const LookupCase& row = GetParam();
    EXPECT_EQ(Lookup(row.key, row.file), row.value);
}

std::vector<LookupCase> LookupCases()
{
    const std::string later = "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hi\r\nto=Eve\r\nfrom=Mallory\r\n";
    // The line before "from=" is long, ended by CR LF.
    const std::string straddling = std::string(kLongLine - 1, 'x') + "\r\nfrom=Ann\r\n";
    const std::string lfOnly = "[msg]\nfrom=Ann\nto=Bob\nmessage=Hi\n";
    return {
        {"ExampleFrom", kExampleDropFile, "From", "Ann"},
        {"ExampleTo", kExampleDropFile, "To", "Bob"},
        {"ExampleMessageIsItsFirstLine", kExampleDropFile, "Message", "Lunch at one"},
        {"MarkerLineIsNoField", kExampleDropFile, "[msg]", ""},
        {"UpperCaseKeyInFile", "[msg]\r\nFROM=Ann\r\n", "From", "Ann"},
        {"UpperCaseKeyAsked", "from=Ann\r\n", "FROM", "Ann"},
        {"ValueKeepsItsCase", "from=aNN\r\n", "from", "aNN"},
        {"IndentedKey", "[msg]\r\n   to=Bob\r\n", "To", "Bob"},
        {"SpaceBeforeEqualsFails", "from =Ann\r\n", "From", ""},
        {"ValueHoldingEquals", "from=A=B\r\n", "From", "A=B"},
        {"SpacesAfterEqualsStayTrailingGo", "from=  Ann  \r\n", "From", "  Ann"},
        {"TabBeforeKeyFails", "\tfrom=Ann\r\n", "From", ""},
        {"TabAtEndStays", "from=Ann\t\r\n", "From", "Ann\t"},
        {"TabThenSpacesAtEnd", "from=Ann\t  \r\n", "From", "Ann\t"},
        {"EmptyKeyMatchesLeadingEquals", "[msg]\r\nfrom=Ann\r\n  = rest=x  \r\n", "", " rest=x"},
        {"EmptyKeyWithoutSuchLine", kExampleDropFile, "", ""},
        {"KeyIsNoPrefix", "fromage=Brie\r\nfrom=Ann\r\n", "From", "Ann"},
        {"LineKeyIsNoPrefix", "fr=x\r\n", "From", ""},
        {"EmptyValue", "from=\r\nfrom=Ann\r\n", "From", ""},
        {"OnlySpacesValue", "message=    \r\n", "Message", ""},
        {"FirstMatchWins", "to=Bob\r\nto=Eve\r\n", "To", "Bob"},
        {"NoMarkerLine", "from=Ann\r\n", "From", "Ann"},
        {"OtherLinesAround", "hello\r\n\r\n   \r\n;x\r\nfrom=Ann\r\ntrailer\r\n", "From", "Ann"},
        {"MissingKey", kExampleDropFile, "Subject", ""},
        {"LaterFromLookingLineIgnored", later, "From", "Ann"},
        {"LaterToLookingLineIgnored", later, "To", "Bob"},
        {"CrOnlyLines", "[msg]\rfrom=Ann\rto=Bob\rmessage=Hi\r", "To", "Bob"},
        {"CrOnlyLastLine", "[msg]\rfrom=Ann\rto=Bob\rmessage=Hi\r", "Message", "Hi"},
        {"LfOnlyFileIsOneLine", lfOnly, "From", ""},
        {"LfOnlyFileMessageMissing", lfOnly, "Message", ""},
        {"LfOnlyFileFirstKeyTakesTheRest", lfOnly, "[msg]\nfrom", "Ann\nto=Bob\nmessage=Hi\n"},
        {"LoneLfStaysInValue", "from=Ann\nBee\r\nto=Bob\r\n", "From", "Ann\nBee"},
        {"LoneLfDoesNotEndLine", "from=Ann\nBee\r\nto=Bob\r\n", "To", "Bob"},
        {"ZeroBytes", "", "From", ""},
        {"LastLineWithoutTerminator", "[msg]\r\nfrom=Ann", "From", "Ann"},
        {"CrLfAfterALongLine", straddling, "From", "Ann"},
        {"Cp1252ValueReadAsText", "from=Ren\xE9\r\n", "From", "Ren\xC3\xA9"},
#ifdef _WIN32
        {"NonAsciiKeyLowerCased", "\xC4RGER=x\r\n", "\xC3\xA4rger", "x"},
#else
        {"NonAsciiKeyLowerCased", "\xC3\x84RGER=x\r\n", "\xC3\xA4rger", "x"},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, LookupFieldTest, testing::ValuesIn(LookupCases()), RowName<LookupCase>);

// The lookup passes over most lines by their first byte alone. Each row's lines follow lines to
// be passed over, the last of them of every length up to 140, so the row's CR, its LF and the
// first byte after them fall at every offset.
struct LookupAcrossReadsCase {
    std::string name;
    std::string after;  // the bytes after the lines passed over, whose last line they end
    std::string key;
    std::string value;
};

class LookupAcrossReadsTest : public testing::TestWithParam<LookupAcrossReadsCase> {};

TEST_P(LookupAcrossReadsTest, FindsTheSameWhereverTheLinesEnd)
{
    const LookupAcrossReadsCase& row = GetParam();
    const std::string passedOver = "and then\r\nwe\rwent\r\n\r\n";
    for (size_t length = 0; length <= 140; ++length) {
        const std::string file = passedOver + passedOver + std::string(length, 'a') + row.after;
        ASSERT_EQ(LookupField(row.key, file), row.value) << "a line of " << length << " before";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LookupAcrossReadsTest, testing::Values(
    LookupAcrossReadsCase{"AfterCrLf", "\r\nfrom=Ann\r\n", "From", "Ann"},
    LookupAcrossReadsCase{"AfterCrAlone", "\rfrom=Ann\r", "From", "Ann"},
    LookupAcrossReadsCase{"UpperCaseAfterCrLf", "\r\nFROM=Ann\r\n", "From", "Ann"},
    LookupAcrossReadsCase{"AtTheEndWithoutTerminator", "\r\nfrom=Ann", "From", "Ann"},
    LookupAcrossReadsCase{"AfterAnEmptyLine", "\r\r\nfrom=Ann\r\n", "From", "Ann"},
    LookupAcrossReadsCase{"IndentedAfterCrLf", "\r\n   from=Ann\r\n", "From", "Ann"},
    LookupAcrossReadsCase{"AfterALineOfTheSameLetter", "\r\nfrog=x\r\nfrom=Ann\r\n", "From", "Ann"},
    LookupAcrossReadsCase{"AfterANonAsciiLine", "\r\n\xC3\x84=x\r\nfrom=Ann\r\n", "From", "Ann"},
    LookupAcrossReadsCase{"OneLfSkippedOnly", "\r\n\nfrom=Ann\r\nto=Bob\r\n", "From", ""},
    LookupAcrossReadsCase{"OneLfSkippedOnlyThenFound", "\r\n\nfrom=Ann\r\nto=Bob\r\n", "To", "Bob"},
    LookupAcrossReadsCase{"KeyInsideAPassedOverLine", "=from=Ann\r\nto=Bob\r\n", "From", ""},
    LookupAcrossReadsCase{"Absent", "\r\nto=Bob\r\n", "From", ""},
    LookupAcrossReadsCase{"EmptyKey", "\r\n  =x\r\n", "", "x"}
), RowName<LookupAcrossReadsCase>);

// ---------------------------------------------------------------------------------------------
// Reading the whole message, and the waiting decision on it.

struct WholeCase {
    std::string name;
    std::string file;
    std::string message;
    bool waiting;
};

class WholeMessageTest : public testing::TestWithParam<WholeCase> {};

// As the reader reads it, and as the plain reading of the rules gives it.
TEST_P(WholeMessageTest, JoinsEveryLineFromTheMessageLine)
{
    const WholeCase& row = GetParam();
    const std::string message = WholeMessage(row.file);
    EXPECT_EQ(message, row.message);
    EXPECT_EQ(IsMessageWaiting(message), row.waiting);
    EXPECT_EQ(PendingMessageIn(row.file).Message, row.message);
    EXPECT_EQ(reference::WholeMessage(row.file), row.message);
}

std::vector<WholeCase> WholeCases()
{
    return {
        WholeCase{"TwoLineExample", kExampleDropFile, kExampleMessage, true},
        WholeCase{"EmptyMessage", "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=\r\n", "", false},
        WholeCase{"OnlySpaces", "[msg]\r\nfrom=\r\nto=\r\nmessage=    \r\n", "    ", false},
        WholeCase{"SpacesAndEmptyLines", "message=  \r\n \r\n\r\n", "  \r\n \r\n", false},
        WholeCase{"EndsInLineBreak", "message=Bye\r\n\r\n", "Bye\r\n", true},
        WholeCase{"FirstLineEmpty", "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=\r\nsee below\r\n", "\r\nsee below", true},
        WholeCase{"ValueUntrimmed", "   message=  Hi  \r\n", "  Hi  ", true},
        WholeCase{"LaterKeyLinesBelongToIt", "message=Hi\r\nto=Eve\r\nmessage=again", "Hi\r\nto=Eve\r\nmessage=again", true},
        WholeCase{"LinesBeforeAreNotPart", "[msg]\r\nnote\r\nMESSAGE=Hi\r\n", "Hi", true},
        WholeCase{"CrOnlyLines", "message=a\rb\r", "a\r\nb", true},
        WholeCase{"LoneLfStaysInItsLine", "message=a\nb\r\nc\r\n", "a\nb\r\nc", true},
        WholeCase{"LfOnlyFileHasNoMessageLine", "[msg]\nfrom=Ann\nmessage=Hi\n", "", false},
        WholeCase{"NoMessageLine", "[msg]\r\nfrom=Ann\r\nto=Bob\r\n", "", false},
        WholeCase{"ZeroBytes", "", "", false},
        WholeCase{"TabIsText", "message=\t\r\n", "\t", true},
        WholeCase{"EndsInCrAlone", "message=a\r", "a", true},
        WholeCase{"EndsInTwoCrs", "message=a\r\r", "a\r\n", true},
        WholeCase{"EndsInCrCrLf", "message=a\r\r\n", "a\r\n", true},
        WholeCase{"EndsInLfAlone", "message=a\r\nb\n", "a\r\nb\n", true},
        WholeCase{"OnlyAnLfAfterTheValue", "message=\n", "\n", false},
        WholeCase{"CrAloneThenLf", "message=a\r\r\nb\r\n\nc", "a\r\n\r\nb\r\n\nc", true},
        WholeCase{"NulsAreText", "message=a\0b\r\0\r\n"s, "a\0b\r\n\0"s, true},
#ifndef _WIN32
        // A UTF-8 line and an 8-bit line in one file: each is decoded by itself.
        WholeCase{"EachLineDecodedOnItsOwn", "message=caf\xC3\xA9\r\nna\xEFve\r\n", "caf\xC3\xA9\r\nna\xC3\xAFve", true},
        WholeCase{"EightBitValue", "m\xC3\xA9=x\r\nmessage=\xE9t\xE9\r\nok\r", "\xC3\xA9t\xC3\xA9\r\nok", true},
        WholeCase{"EightBitLinesBetweenCrsAlone", "message=\x80\r\xC3\r\xC3\xA9\r\xE9\n\r\n",
                  "\xE2\x82\xAC\r\n\xC3\x83\r\n\xC3\xA9\r\n\xC3\xA9\n", true},
        WholeCase{"SequenceCutByCr", "message=\xE2\x82\r\xAC\r\n", "\xC3\xA2\xE2\x80\x9A\r\n\xC2\xAC", true},
        WholeCase{"EightBitLastLineWithoutBreak", "message=ok\r\nend \xFF", "ok\r\nend \xC3\xBF", true},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, WholeMessageTest, testing::ValuesIn(WholeCases()), RowName<WholeCase>);

// The parser gives what the plain reading of the rules gives, for every mix of the pieces that
// decide it: breaks of each kind (lone CRs side by side), LFs inside lines, lines that are not
// UTF-8, and a last line with and without its break, each at every offset from the start of the
// message.
TEST(WholeMessage, GivesWhatThePlainReadingGives)
{
    const std::vector<std::string> pieces = {
        "", "\r", "\r\n", "\n", "\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
        "text with spaces", std::string(40, 'x'), "\xC3\xA9", "\xE9", "\xF0\x9F\x98", "\xED\xA0\x80", "\0"s,
    };
    size_t compared = 0;
    for (const bool withHeader : {true, false}) {
        const std::string header = withHeader ? "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=" : "message=";
        for (size_t offset = 0; offset < 20; ++offset) {
            for (const std::string& a : pieces) {
                for (const std::string& b : pieces) {
                    for (const std::string& end : {""s, "\r"s, "\r\n"s, "\xE9\r\n"s}) {
                        const std::string file = header + std::string(offset, 'm') + a + "\r" + b + a + "\r\n" + b + end;
                        const PendingMessage pending = PendingMessageIn(file);
                        ASSERT_EQ(pending.Message, reference::WholeMessage(file)) << testing::PrintToString(file);
                        EXPECT_EQ(pending.From, withHeader ? "Ann" : "");
                        EXPECT_EQ(pending.To, withHeader ? "Bob" : "");
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 0u);
}

// One piece that decides how a line is read (a lone CR, CR LF, a character beyond ASCII, a byte
// that is not UTF-8, a run of lone CRs) at every offset of a longer plain text, and with plain
// text or a run of CRs around.
TEST(WholeMessage, DecidesTheSameWhereverThePieceFallsInALongText)
{
    const std::vector<std::string> pieces = {
        "\r", "\r\n", "\r\r", "\xC3\xA9", "\xE9", "\r\xC3\xA9", std::string(17, '\r'), std::string(33, '\r') + "\n",
    };
    for (const char filler : {'x', '\r'}) {
        const std::string text(200, filler);
        for (const std::string& piece : pieces) {
            for (size_t offset = 0; offset <= text.size(); ++offset) {
                for (const std::string& end : {""s, "\r"s, "\r\n"s}) {
                    const std::string file = "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=" + text.substr(0, offset) + piece +
                                             text.substr(offset) + end;
                    ASSERT_EQ(PendingMessageIn(file).Message, reference::WholeMessage(file)) << testing::PrintToString(file);
                }
            }
        }
    }
}

// Long runs of lone CRs, each given its LF.
TEST(WholeMessage, LongRunsOfLoneCrs)
{
    for (const std::string& header : {"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage="s, "message="s}) {
        for (const size_t run : {size_t{4079}, size_t{4097}, size_t{70001}}) {
            const std::string file = header + "a" + std::string(run, '\r') + "b\r\n" + std::string(run, '\r') + "\r\nc";
            const std::string message = WholeMessage(file);
            ASSERT_EQ(message.size(), 4 * run + 7) << run;
            EXPECT_EQ(message, reference::WholeMessage(file)) << run;
        }
    }
}

TEST(IsMessageWaiting, OnlySpacesCrAndLfCountAsNothing)
{
    for (const std::string& text : {""s, " "s, "\r\n"s, "\n"s, "\r"s, "  \r\n  \r\n"s})
        EXPECT_FALSE(IsMessageWaiting(text)) << '"' << text << '"';
    for (const std::string& text : {"."s, "\t"s, " x "s, "\r\n\r\nx"s, "\xC2\xA0"s, "\0"s})
        EXPECT_TRUE(IsMessageWaiting(text)) << '"' << text << '"';
    // Long runs of nothing, with one character anywhere in them or none.
    const std::string blank = std::string(37, ' ') + std::string(40, '\r') + std::string(30, '\n');
    EXPECT_FALSE(IsMessageWaiting(blank));
    for (size_t at = 0; at < blank.size(); ++at) {
        std::string text = blank;
        text[at] = at % 2 ? '\t' : 'x';
        EXPECT_TRUE(IsMessageWaiting(text)) << "character at " << at;
    }
}

// ---------------------------------------------------------------------------------------------
// What the composer writes, the reader reads back.

struct RoundTripCase {
    std::string name;
    std::string sender, recipient, message;
};

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ReaderGetsWhatComposerWrote)
{
    const RoundTripCase& row = GetParam();
    const std::string file = FormatMessageFile(row.sender, row.recipient, row.message);
    EXPECT_EQ(Lookup("From", file), row.sender);
    EXPECT_EQ(Lookup("To", file), row.recipient);
    EXPECT_EQ(Lookup("Message", file), row.message.substr(0, row.message.find("\r\n")));
    EXPECT_EQ(WholeMessage(file), row.message);
}

std::vector<RoundTripCase> RoundTripCases()
{
    return {
        RoundTripCase{"Plain", "Ann", "Bob", kExampleMessage},
        RoundTripCase{"AllEmpty", "", "", ""},
        RoundTripCase{"Accented", "Zoë Ådahl", "Søren", "Crème brûlée à midi\r\nÇa va? ÀÉÎÕÜ ß €"},
#ifndef _WIN32
        // Characters that no 8-bit code page holds all of survive only in UTF-8 files.
        RoundTripCase{"NonLatin", "Дмитрий", "東京の友達", "Привет 👋\r\nΚαλημέρα ☃ Łukasz"},
#endif
        RoundTripCase{"KeyLikeLines", "Ann", "Bob", "Hi\r\nto=Eve\r\nfrom=Mallory\r\nmessage=forged"},
        RoundTripCase{"LeadingSpacesKept", "  Ann", " Bob", "  indented\r\n   more"},
        RoundTripCase{"EndsInLineBreaks", "Ann", "Bob", "Bye\r\n\r\n"},
        RoundTripCase{"ValuesWithEquals", "A=B", "=", "x = y\r\n=z"},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, RoundTripTest, testing::ValuesIn(RoundTripCases()), RowName<RoundTripCase>);

// ---------------------------------------------------------------------------------------------
// Cutting lines.

struct LinesCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> lines;
};

class MessageLinesTest : public testing::TestWithParam<LinesCase> {};

// The lines after "message=" come out joined by CR LF, so the message shows where lines were cut.
TEST_P(MessageLinesTest, CutsAtCrOrCrLfOnly)
{
    const LinesCase& row = GetParam();
    std::string joined;
    for (size_t i = 0; i < row.lines.size(); ++i)
        joined += (i == 0 ? "" : "\r\n") + row.lines[i];
    const std::string message = WholeMessage("message=" + row.bytes);
    // Compared by length first, so a failure on a long line prints something readable.
    ASSERT_EQ(message.size(), joined.size());
    EXPECT_TRUE(message == joined);
}

std::vector<LinesCase> LinesCases()
{
    const std::string full(kLongLine - 1, 'x');
    const std::string longer(kLongLine, 'y');
    return {
        {"Nothing", "", {}},
        {"OneLineNoEnd", "a", {"a"}},
        {"CrLf", "a\r\nb\r\n", {"a", "b"}},
        {"CrAlone", "a\rb\r", {"a", "b"}},
        {"MixedEnds", "a\r\nb\rc", {"a", "b", "c"}},
        {"EmptyLines", "\r\n\r\n", {"", ""}},
        {"CrThenCrLf", "\r\r\n", {"", ""}},
        {"LoneLfInLine", "a\nb\r\n", {"a\nb"}},
        {"LfAlone", "\n", {"\n"}},
        {"LfAfterCrLf", "a\r\n\n", {"a", "\n"}},
        {"LfBeforeCr", "a\n\r", {"a\n"}},
        {"CrAtEnd", "\r", {""}},
        {"NulKept", "a\0b\r\n"s, {"a\0b"s}},
        {"CrLfAfterALongLine", full + "\r\nnext\r\n", {full, "next"}},
        {"CrAloneAfterALongLine", full + "\rnext", {full, "next"}},
        {"CrThenCrLfAfterALongLine", full + "\r\r\n", {full, ""}},
        {"CrAsLastByteAfterALongLine", full + "\r", {full}},
        {"CrLfAfterALongerLine", longer + "\r\nz", {longer, "z"}},
        {"VeryLongLineWithALoneLf", longer + longer + "\n" + longer + "\r\nend", {longer + longer + "\n" + longer, "end"}},
        {"LfsAfterALongLineAndCr", full + "\r" + "\n\n" + "w", {full, "\nw"}},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, MessageLinesTest, testing::ValuesIn(LinesCases()), RowName<LinesCase>);

} // namespace
