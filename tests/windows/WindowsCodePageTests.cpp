// The file text in the system's ANSI code page, or UTF-8 when the code page cannot hold all of
// it. These cases expect Windows-1252, the code page of Western European and English settings,
// which Wine gives an English locale.
#include "DropFile.h"
#include "TextCodec.h"
#include "WindowsTestFolder.h"

#include <gtest/gtest.h>

namespace {

class WindowsCodePage : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 1252u) << "the cases below are written for Windows-1252"; }
};

struct EncodeCase {
    const char* label;
    std::string text;   // UTF-8
    std::string bytes;  // as written to the file
};

class WindowsEncode : public testing::TestWithParam<EncodeCase> {
protected:
    void SetUp() override { ASSERT_EQ(GetACP(), 1252u); }
};

TEST_P(WindowsEncode, WritesTheCodePageWhenItHoldsEverythingElseUtf8)
{
    EXPECT_EQ(EncodeFileText(GetParam().text), GetParam().bytes);
    EXPECT_EQ(DecodeFileLine(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WindowsEncode,
    testing::Values(EncodeCase{"Ascii", "from=Ann\r\n", "from=Ann\r\n"},
                    EncodeCase{"Latin1", "Gr\u00FC\u00DFe, Zo\u00EB", "Gr\xFC\xDF" "e, Zo\xEB"},
                    EncodeCase{"HighRange", "\u20AC \u2018x\u2019 \u2026 \u0160 \u2122 \u0178", "\x80 \x91x\x92 \x85 \x8A \x99 \x9F"},
                    // No best fit: Polish and Czech letters have no exact place in the code page, so
                    // the whole text (its "ó" and "á" too) goes as UTF-8, not as Latin look-alikes.
                    EncodeCase{"NoLookAlikes", "\u0141\u00F3d\u017A \u010Cesk\u00E1", "\u0141\u00F3d\u017A \u010Cesk\u00E1"},
                    EncodeCase{"Cyrillic", "\u041F\u0440\u0438\u0432\u0435\u0442", "\u041F\u0440\u0438\u0432\u0435\u0442"},
                    EncodeCase{"BeyondTheBasicPlane", "a\U0001F600b", "a\U0001F600b"},
                    EncodeCase{"CyrillicCjkEmoji", "\u041F\u0440\u0438\u0432\u0435\u0442 \u4F60\u597D \U0001F600 ok",
                               "\u041F\u0440\u0438\u0432\u0435\u0442 \u4F60\u597D \U0001F600 ok"},
                    // Its Windows-1252 bytes C3 BC are the UTF-8 of "ü" and would read as that.
                    EncodeCase{"CodePageBytesThatReadAsUtf8", "\u00C3\u00BC", "\u00C3\u00BC"},
                    EncodeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(WindowsCodePage, ReadsBytes80To9FAsTheirWindows1252Characters)
{
    const std::pair<char, const char*> rows[] = {
        {'\x80', "\u20AC"}, {'\x82', "\u201A"}, {'\x85', "\u2026"}, {'\x8A', "\u0160"}, {'\x8C', "\u0152"},
        {'\x91', "\u2018"}, {'\x93', "\u201C"}, {'\x96', "\u2013"}, {'\x99', "\u2122"}, {'\x9F', "\u0178"},
        // Bytes the code page leaves undefined come back as the control of the same number.
        {'\x81', "\u0081"}, {'\x9D', "\u009D"},
    };
    for (const auto& [byte, text] : rows)
        EXPECT_EQ(DecodeFileLine(std::string(1, byte)), text) << "byte " << int(static_cast<unsigned char>(byte));
}

// Windows and the other systems must read a drop file written by 8-bit tools the same way, and
// every byte must come back unchanged through a save.
TEST_F(WindowsCodePage, EveryByteReadsAsElsewhereAndWritesBackUnchanged)
{
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        SCOPED_TRACE(b);
        const std::string text = DecodeFileLine(byte);
        EXPECT_EQ(text, Cp1252ToUtf8(byte));
        EXPECT_EQ(EncodeFileText(text), byte);
    }
}

TEST_F(WindowsCodePage, LowerCaseFollowsTheSystemMapping)
{
    EXPECT_EQ(LowerCase("FROM"), "from");
    EXPECT_EQ(LowerCase("\u00C4RGER \u00D6L \u0141\u00D3D\u0179"), "\u00E4rger \u00F6l \u0142\u00F3d\u017A");
    EXPECT_EQ(LowerCase("\u0418\u041C\u042F"), "\u0438\u043C\u044F");
}

// The whole road through a real file: what the composer writes is what the reader shows. Texts
// the code page holds are its bytes, as every peer writes them; one character it lacks, in any
// of the three texts, makes the whole file UTF-8.
TEST_F(WindowsCodePage, MessageFileTravelsWhole)
{
    struct Case {
        const char* from;
        const char* to;
        const char* message;
        const char* bytes;
    };
    const Case cases[] = {
        {"J\u00FCrgen", "Zo\u00EB", "Preis: 5 \u20AC\r\nT\u00FCr",
         "[msg]\r\nfrom=J\xFCrgen\r\nto=Zo\xEB\r\nmessage=Preis: 5 \x80\r\nT\xFCr\r\n"},
        {"J\u00FCrgen", "Zo\u00EB", "Preis: 5 \u20AC\r\n\u041F\u0440\u0438\u0432\u0435\u0442",
         "[msg]\r\nfrom=J\u00FCrgen\r\nto=Zo\u00EB\r\nmessage=Preis: 5 \u20AC\r\n\u041F\u0440\u0438\u0432\u0435\u0442\r\n"},
        {"\u4F60\u597D", "B\u00FC", "ok",
         "[msg]\r\nfrom=\u4F60\u597D\r\nto=B\u00FC\r\nmessage=ok\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        WindowsTestFolder folder;
        const std::string path = folder.Path(L"messages.dat");
        ASSERT_TRUE(WriteMessageFileTo(path, c.from, c.to, c.message));
        EXPECT_EQ(ReadRaw(folder.Wide(L"messages.dat")), c.bytes);
        EXPECT_EQ(LookupField("From", path), c.from);
        EXPECT_EQ(LookupField("to", path), c.to);
        EXPECT_EQ(ReadWholeMessage(path), c.message);
        auto pending = ReadPendingMessage(path);
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->From, c.from);
        EXPECT_EQ(pending->To, c.to);
        EXPECT_EQ(pending->Message, c.message);
    }
}

// A file of mixed lines, as a peer may leave one: each line is UTF-8 when it is valid UTF-8 and
// the code page otherwise.
TEST_F(WindowsCodePage, EachLineReadsAsUtf8OrTheCodePage)
{
    WindowsTestFolder folder;
    ASSERT_TRUE(WriteRaw(folder.Wide(L"messages.dat"),
                         "[msg]\r\nfrom=J\xFCrgen\r\nto=\xD0\x98\xD0\xBC\r\nmessage=T\xFCr\r\n\xE4\xBD\xA0 \xFC\r\n\xE4\xBD\xA0\r\n"));
    const std::string path = folder.Path(L"messages.dat");
    auto pending = ReadPendingMessage(path);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->From, "J\u00FCrgen");
    EXPECT_EQ(pending->To, "\u0418\u043C");
    EXPECT_EQ(pending->Message, "T\u00FCr\r\n\u00E4\u00BD\u00A0 \u00FC\r\n\u4F60");
}

// A key in the file in capitals other than ASCII still matches through the system's mapping.
TEST_F(WindowsCodePage, KeysCompareThroughTheSystemMapping)
{
    WindowsTestFolder folder;
    ASSERT_TRUE(WriteRaw(folder.Wide(L"messages.dat"), "GR\xDC\xDF" "E=Hallo\r\n"));
    EXPECT_EQ(LookupField("gr\u00FC\u00DFe", folder.Path(L"messages.dat")), "Hallo");
}

} // namespace
