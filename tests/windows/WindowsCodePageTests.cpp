// The file text in the system's ANSI code page. These cases expect Windows-1252, the code page of
// Western European and English settings, which Wine gives an English locale.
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

TEST_P(WindowsEncode, WritesTheCodePageAndQuestionMarksForTheRest)
{
    EXPECT_EQ(EncodeFileText(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WindowsEncode,
    testing::Values(EncodeCase{"Ascii", "from=Ann\r\n", "from=Ann\r\n"},
                    EncodeCase{"Latin1", "Gr\u00FC\u00DFe, Zo\u00EB", "Gr\xFC\xDF" "e, Zo\xEB"},
                    EncodeCase{"HighRange", "\u20AC \u2018x\u2019 \u2026 \u0160 \u2122 \u0178", "\x80 \x91x\x92 \x85 \x8A \x99 \x9F"},
                    // No best fit: Polish and Czech letters do not turn into their Latin look-alikes.
                    EncodeCase{"NoLookAlikes", "\u0141\u00F3d\u017A \u010Cesk\u00E1", "?\xF3" "d? ?esk\xE1"},
                    EncodeCase{"Cyrillic", "\u041F\u0440\u0438\u0432\u0435\u0442", "??????"},
                    EncodeCase{"OneMarkPerCharacterBeyondTheBasicPlane", "a\U0001F600b", "a?b"},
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

// The whole road through a real file: what the composer writes is what the reader shows,
// except the characters the code page cannot hold.
TEST_F(WindowsCodePage, MessageFileTravelsThroughTheCodePage)
{
    WindowsTestFolder folder;
    const std::string path = folder.Path(L"messages.dat");
    ASSERT_TRUE(WriteMessageFileTo(path, "J\u00FCrgen", "Zo\u00EB", "Preis: 5 \u20AC\r\n\u041F\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_EQ(ReadRaw(folder.Wide(L"messages.dat")),
              "[msg]\r\nfrom=J\xFCrgen\r\nto=Zo\xEB\r\nmessage=Preis: 5 \x80\r\n??????\r\n");
    EXPECT_EQ(ReaderSees(path), (PendingMessage{"J\u00FCrgen", "Zo\u00EB", "Preis: 5 \u20AC\r\n??????"}));
}

// A key in the file in capitals other than ASCII still matches through the system's mapping.
TEST_F(WindowsCodePage, KeysCompareThroughTheSystemMapping)
{
    EXPECT_EQ(LookupField("gr\u00FC\u00DFe", "GR\xDC\xDF" "E=Hallo\r\n"), "Hallo");
}

} // namespace
