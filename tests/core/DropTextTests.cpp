// The drop file's line format on bytes in memory: what the composer writes, how the reader looks
// a field up, reads the whole message and decides whether one is waiting, and how lines are cut.
#include "DropText.h"
#include "PieceSource.h"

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

constexpr size_t kChunk = kReadSize;


// Hands out its bytes, then fails as a disk would.
class FailingSource final : public ByteSource {
public:
    explicit FailingSource(std::string_view bytes) : bytes_(bytes) {}
    Result<size_t> Read(char* buffer, size_t size) override
    {
        if (bytes_.empty())
            return std::unexpected(Failure{"read", "/dev/sdz", "Input/output error"});
        const size_t n = std::min(size, bytes_.size());
        std::copy_n(bytes_.data(), n, buffer);
        bytes_.remove_prefix(n);
        return n;
    }

private:
    std::string_view bytes_;
};

std::string Lookup(std::string_view key, std::string_view bytes)
{
    MemorySource source(bytes);
    auto value = LookupFieldIn(key, source);
    EXPECT_TRUE(value.has_value());
    return value.value_or("<failed>");
}

std::string WholeMessage(std::string_view bytes)
{
    MemorySource source(bytes);
    auto value = ReadWholeMessageIn(source);
    EXPECT_TRUE(value.has_value());
    return value.value_or("<failed>");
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

class LookupFieldInTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupFieldInTest, YieldsTheFirstMatchingValue)
{
    const LookupCase& row = GetParam();
    EXPECT_EQ(Lookup(row.key, row.file), row.value);
}

std::vector<LookupCase> LookupCases()
{
    const std::string later = "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Hi\r\nto=Eve\r\nfrom=Mallory\r\n";
    // The line before "from=" ends with a CR LF split across the reader's chunk boundary.
    const std::string straddling = std::string(kChunk - 1, 'x') + "\r\nfrom=Ann\r\n";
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
        {"CrLfAcrossChunkBoundary", straddling, "From", "Ann"},
        {"Cp1252ValueReadAsText", "from=Ren\xE9\r\n", "From", "Ren\xC3\xA9"},
#ifdef _WIN32
        {"NonAsciiKeyLowerCased", "\xC4RGER=x\r\n", "\xC3\xA4rger", "x"},
#else
        {"NonAsciiKeyLowerCased", "\xC3\x84RGER=x\r\n", "\xC3\xA4rger", "x"},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, LookupFieldInTest, testing::ValuesIn(LookupCases()), RowName<LookupCase>);

// The lookup passes over most lines by their first byte alone, finding the CRs many bytes at a
// time. Each row's lines follow lines to be passed over whose length is tried one by one, and the
// bytes arrive in reads of several sizes, so the row's CR, its LF and the first byte after them
// fall at every place of a read and of the scan's 64-byte blocks.
struct LookupAcrossReadsCase {
    std::string name;
    std::string after;  // the bytes after the lines passed over, whose last line they end
    std::string key;
    std::string value;
};

class LookupAcrossReadsTest : public testing::TestWithParam<LookupAcrossReadsCase> {};

TEST_P(LookupAcrossReadsTest, FindsTheSameWhereverTheReadsEnd)
{
    const LookupAcrossReadsCase& row = GetParam();
    const std::string passedOver = "and then\r\nwe\rwent\r\n\r\n";
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{64}, size_t{65}, size_t{66}, size_t{67}, kChunk}) {
        for (size_t length = 0; length <= 140; ++length) {
            const std::string file = passedOver + passedOver + std::string(length, 'a') + row.after;
            PieceSource source(file, piece);
            auto value = LookupFieldIn(row.key, source);
            ASSERT_TRUE(value.has_value());
            ASSERT_EQ(*value, row.value) << "reads of " << piece << ", a line of " << length << " before";
        }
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

class ReadWholeMessageInTest : public testing::TestWithParam<WholeCase> {};

// Read line by line from a source, and in one pass over the bytes in memory as the reader does,
// into a string of its own or in the bytes' buffer.
TEST_P(ReadWholeMessageInTest, JoinsEveryLineFromTheMessageLine)
{
    const WholeCase& row = GetParam();
    const std::string message = WholeMessage(row.file);
    EXPECT_EQ(message, row.message);
    EXPECT_EQ(IsMessageWaiting(message), row.waiting);
    const auto pending = PendingMessageIn(row.file);
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->Message, row.message);
    const auto inPlace = PendingMessageInPlace(row.file);
    ASSERT_TRUE(inPlace.has_value());
    EXPECT_EQ(inPlace->Message, row.message);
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

INSTANTIATE_TEST_SUITE_P(Rows, ReadWholeMessageInTest, testing::ValuesIn(WholeCases()), RowName<WholeCase>);

// The reader's one pass over the bytes in memory gives what the line-by-line read gives, for
// every mix of the pieces that decide it: breaks of each kind (lone CRs side by side, as the
// pass takes 16 bytes at a time), LFs inside lines, lines that are not UTF-8, and a last line
// with and without its break, each at every offset from the start of the message.
TEST(WholeMessageInMemory, GivesWhatTheLineByLineReadGives)
{
    const std::vector<std::string> pieces = {
        "", "\r", "\r\n", "\n", "\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
        "text with spaces", std::string(40, 'x'), "\xC3\xA9", "\xE9", "\xF0\x9F\x98", "\xED\xA0\x80", "\0"s,
    };
    // A short header leaves fewer bytes before the message than it has lone CRs, so that the
    // text is spread towards the end of its buffer; the long one lets most fit by moving forward.
    size_t compared = 0;
    for (const bool withHeader : {true, false}) {
        const std::string header = withHeader ? "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=" : "message=";
        for (size_t offset = 0; offset < 20; ++offset) {
            for (const std::string& a : pieces) {
                for (const std::string& b : pieces) {
                    for (const std::string& end : {""s, "\r"s, "\r\n"s, "\xE9\r\n"s}) {
                        const std::string file = header + std::string(offset, 'm') + a + "\r" + b + a + "\r\n" + b + end;
                        const std::string expected = WholeMessage(file);
                        const auto pending = PendingMessageIn(file);
                        ASSERT_TRUE(pending.has_value());
                        ASSERT_EQ(pending->Message, expected) << testing::PrintToString(file);
                        EXPECT_EQ(pending->From, withHeader ? "Ann" : "");
                        EXPECT_EQ(pending->To, withHeader ? "Bob" : "");
                        const auto inPlace = PendingMessageInPlace(file);
                        ASSERT_TRUE(inPlace.has_value());
                        ASSERT_EQ(*inPlace, *pending) << testing::PrintToString(file);
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 0u);
}

// Long runs of lone CRs, more than the pass counts in one go, in both directions of the move.
TEST(WholeMessageInMemory, LongRunsOfLoneCrs)
{
    for (const std::string& header : {"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage="s, "message="s}) {
        for (const size_t run : {size_t{4079}, size_t{4097}, size_t{70001}}) {
            const std::string file = header + "a" + std::string(run, '\r') + "b\r\n" + std::string(run, '\r') + "\r\nc";
            const auto pending = PendingMessageIn(file);
            ASSERT_TRUE(pending.has_value());
            const auto inPlace = PendingMessageInPlace(file);
            ASSERT_TRUE(inPlace.has_value());
            ASSERT_EQ(inPlace->Message.size(), pending->Message.size()) << run;
            EXPECT_EQ(*inPlace, *pending) << run;
        }
    }
}

// The first part of a long drop file never tells more than the whole file: wherever the part
// ends, what it gives (From, To, a start of the text) is what the whole file gives, the text a
// start of the whole one. Cut through a key, a value, a CR LF, a UTF-8 sequence, a line that turns
// out not UTF-8 later, and before any line of the text that is not blank.
TEST(PendingMessageStartIn, NeverTellsMoreThanTheWholeFile)
{
    struct File {
        std::string bytes;
        bool toldWhole;  // whether the whole file itself, as a first part, tells
    };
    const std::vector<File> files = {
        {"[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen\r\n", true},
        {"message=first\r\nfrom=Ann\r\nto=Bob\r\n", true},
        {"to=Bob\r\n  FROM=Ann  \r\nmessage=\r\n\r\n   \r\n\nx\r\n", true},
        {"from=Ann\r\nto=Bob\r\nmessage=caf\xC3\xA9 \xE9t\xE9\rnext\r\r\n\xF0\x9F\x98\x80\r\n", true},
        {"from=Ann\r\nto=Bob\r\nmessage=" + std::string(300, 'x') + "\xE9" + std::string(50, 'y'), false},
        {"from=Ann\r\nto=Bob\r\nmessage=ok\r\n" + std::string(300, 'x') + "\xC3\xA9" + std::string(50, 'y'), true},
        {"from=Ann\r\nto=Bob\r\nmessage=" + std::string(300, 'x'), true},
        {"from=Ann\r\nmessage=no recipient line\r\n", false},
        {"from=Ann\r\nto=Bob\r\nmessage= \r\n \r", false},
        {"\xEF\xBB\xBF" "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=a\r\n\r\n\n\r\nb\0c\r\n"s, true},
    };
    size_t told = 0;
    for (const File& file : files) {
        const auto whole = PendingMessageIn(file.bytes);
        ASSERT_TRUE(whole.has_value());
        for (size_t cut = 0; cut <= file.bytes.size(); ++cut) {
            const auto start = PendingMessageStartIn(std::string_view(file.bytes).substr(0, cut));
            if (cut == file.bytes.size()) {
                EXPECT_EQ(start.has_value(), file.toldWhole) << testing::PrintToString(file.bytes);
            }
            if (!start)
                continue;
            ++told;
            EXPECT_EQ(start->From, whole->From) << testing::PrintToString(file.bytes.substr(0, cut));
            EXPECT_EQ(start->To, whole->To) << testing::PrintToString(file.bytes.substr(0, cut));
            EXPECT_TRUE(whole->Message.starts_with(start->Message))
                << testing::PrintToString(start->Message) << " is no start of " << testing::PrintToString(whole->Message);
            EXPECT_TRUE(IsMessageWaiting(whole->Message));
        }
    }
    EXPECT_GT(told, 300u);
}

// A file far larger than any message, planted at the drop path, ends in a failure rather than in
// all memory taken; a lookup over many ordinary lines is not limited.
TEST(Limits, OverlongLineOrMessageIsAFailure)
{
    const std::string overlong = "[msg]\r\nfrom=" + std::string(kLongestText, 'x') + "\r\nto=Bob\r\n";
    MemorySource longLine(overlong);
    const auto to = LookupFieldIn("To", longLine);
    ASSERT_FALSE(to);
    EXPECT_EQ(to.error().action, "read");

    std::string manyLines = "message=x\r\n";
    const std::string line(1024 * 1024 - 2, 'y');
    while (manyLines.size() <= kLongestText)
        manyLines.append(line).append("\r\n");
    MemorySource forWhole(manyLines);
    EXPECT_FALSE(ReadWholeMessageIn(forWhole));
    manyLines.append("to=Bob\r\n");
    MemorySource forLookup(manyLines);
    EXPECT_EQ(LookupFieldIn("To", forLookup).value_or("<failed>"), "Bob");
}

// A line of exactly the limit is read, one byte more is a failure, whether the line is passed
// over (it cannot start the key) or looked at, and wherever its CR falls: here on the last byte
// of a read, where the reader must wait for the next read to see whether an LF follows.
TEST(Limits, LineOfExactlyTheLimitIsReadWhereverItsCrFalls)
{
    size_t start = (kReadSize - 1 - kLongestText % kReadSize) % kReadSize;  // the CR ends a read
    if (start < 2)
        start += kReadSize;
    const std::string before = std::string(start - 2, 'b') + "\r\n";
    for (const char first : {'a', 't'}) {
        for (const size_t extra : {size_t{0}, size_t{1}}) {
            const std::string file = before + std::string(kLongestText + extra, first) + "\r\nto=Bob\r\n";
            MemorySource source(file);
            const auto to = LookupFieldIn("To", source);
            EXPECT_EQ(to.has_value(), extra == 0) << "a line of " << first << ", " << extra << " past the limit";
            EXPECT_EQ(to.value_or(""), extra == 0 ? "Bob" : "");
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
// Cutting lines, with reads of any size, across the reader's chunks.

struct LinesCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> lines;
};

class LineReaderTest : public testing::TestWithParam<std::tuple<LinesCase, size_t>> {};

TEST_P(LineReaderTest, CutsAtCrOrCrLfOnly)
{
    const auto& [row, piece] = GetParam();
    PieceSource source(row.bytes, piece);
    LineReader reader(source);
    std::vector<std::string> lines;
    std::string_view line;
    for (;;) {
        auto more = reader.Next(line);
        ASSERT_TRUE(more.has_value());
        if (!*more)
            break;
        lines.emplace_back(line);
    }
    // Compared by length first, so a failure on a chunk-long line prints something readable.
    ASSERT_EQ(lines.size(), row.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), row.lines[i].size()) << "line " << i;
        EXPECT_TRUE(lines[i] == row.lines[i]) << "line " << i;
    }
}

std::vector<LinesCase> LinesCases()
{
    const std::string full(kChunk - 1, 'x');  // fills the first chunk but its last byte
    const std::string chunk(kChunk, 'y');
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
        {"CrLfSplitAcrossChunks", full + "\r\nnext\r\n", {full, "next"}},
        {"CrAloneAtChunkEnd", full + "\rnext", {full, "next"}},
        {"CrAtChunkEndThenCr", full + "\r\r\n", {full, ""}},
        {"CrAtChunkEndIsLastByte", full + "\r", {full}},
        {"CrLfRightAfterChunk", chunk + "\r\nz", {chunk, "z"}},
        {"LineOverSeveralChunks", chunk + chunk + "\n" + chunk + "\r\nend", {chunk + chunk + "\n" + chunk, "end"}},
        {"LfAtChunkStart", full + "\r" + "\n\n" + "w", {full, "\nw"}},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, LineReaderTest,
                         testing::Combine(testing::ValuesIn(LinesCases()),
                                          testing::Values(size_t{1}, size_t{3}, kChunk, size_t{1} << 20)),
                         [](const testing::TestParamInfo<std::tuple<LinesCase, size_t>>& info) {
                             return std::get<0>(info.param).name + "_ReadsOf" + std::to_string(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------------------------
// A failing read is reported as it came, never taken for the end of the file.

TEST(ReadFailure, ReachesTheCaller)
{
    const std::string head = "[msg]\r\nfrom=Ann\r\n";
    {
        FailingSource source(head);
        // The match comes before the failing read, and the lookup stops there.
        auto from = LookupFieldIn("From", source);
        ASSERT_TRUE(from.has_value());
        EXPECT_EQ(*from, "Ann");
    }
    {
        FailingSource source(head);
        auto to = LookupFieldIn("To", source);
        ASSERT_FALSE(to.has_value());
        EXPECT_EQ(to.error().action, "read");
        EXPECT_EQ(to.error().path, "/dev/sdz");
        EXPECT_EQ(to.error().reason, "Input/output error");
    }
    {
        FailingSource source(head + "message=Hi\r\n");
        auto message = ReadWholeMessageIn(source);
        ASSERT_FALSE(message.has_value());
        EXPECT_EQ(message.error().action, "read");
    }
    {
        FailingSource source("a\r");
        LineReader reader(source);
        std::string_view line;
        // The CR could be half of a CR LF, so the reader must read on, and that read fails.
        EXPECT_FALSE(reader.Next(line).has_value());
    }
}

} // namespace
