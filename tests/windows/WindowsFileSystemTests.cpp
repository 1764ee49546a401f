// What the file attributes mean to the existence test and the reader, and what the writer
// refuses to touch.
#include "DropFile.h"
#include "WindowsTestFolder.h"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kMessage = "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=hi\r\n";

enum class Make { File, Folder, Nothing };

// Puts at `wide` what a case asks for: the message file, an empty folder, or nothing.
bool MakeAt(const std::wstring& wide, Make make)
{
    switch (make) {
    case Make::File:
        return WriteRaw(wide, kMessage);
    case Make::Folder:
        return CreateDirectoryW(wide.c_str(), nullptr);
    case Make::Nothing:
        break;
    }
    return true;
}

struct AttributeCase {
    const char* label;
    Make make;
    DWORD attributes;
    bool exists;
};

class WindowsFileExists : public testing::TestWithParam<AttributeCase> {};

TEST_P(WindowsFileExists, AttributesDecideWhetherTheReaderSeesTheFile)
{
    const AttributeCase& c = GetParam();
    WindowsTestFolder folder;
    const std::wstring wide = folder.Wide(L"messages.dat");
    ASSERT_TRUE(MakeAt(wide, c.make));
    if (c.attributes != 0) {
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), c.attributes));
        const DWORD kept = GetFileAttributesW(wide.c_str());
        if ((kept & c.attributes) != c.attributes)
            GTEST_SKIP() << "the file system under this system keeps no such attribute";
    }

    const std::string path = folder.Path(L"messages.dat");
    EXPECT_EQ(FileExists(path), c.exists);
    // The reader's start asks the same question: a file that does not count is never opened.
    EXPECT_EQ(ReaderSees(path).From, c.exists ? "Ann" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, WindowsFileExists,
    testing::Values(AttributeCase{"Plain", Make::File, 0, true},
                    AttributeCase{"ReadOnly", Make::File, FILE_ATTRIBUTE_READONLY, true},
                    AttributeCase{"Archive", Make::File, FILE_ATTRIBUTE_ARCHIVE, true},
                    AttributeCase{"ReadOnlyArchive", Make::File, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true},
                    AttributeCase{"Hidden", Make::File, FILE_ATTRIBUTE_HIDDEN, false},
                    AttributeCase{"System", Make::File, FILE_ATTRIBUTE_SYSTEM, false},
                    AttributeCase{"HiddenReadOnly", Make::File, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, false},
                    AttributeCase{"Folder", Make::Folder, 0, false},
                    AttributeCase{"Missing", Make::Nothing, 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

// The reason a failure carries is the system's sentence, without its line break and full stop.
void ExpectSystemReason(const Failure& failure)
{
    EXPECT_FALSE(failure.reason.empty());
    EXPECT_EQ(failure.reason.find_last_of(".\r\n"), std::string::npos) << failure.reason;
    EXPECT_NE(failure.reason.rfind("Error ", 0), 0u) << "no system text: " << failure.reason;
}

struct RefusalCase {
    const char* label;
    Make make;
    DWORD attributes;
    bool seenByReader;  // a hidden or system file counts as absent for the reader
};

class WindowsWriterRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(WindowsWriterRefusal, LeavesWhatStandsAtThePathAsItWas)
{
    const RefusalCase& c = GetParam();
    WindowsTestFolder folder;
    const std::wstring wide = folder.Wide(L"messages.dat");
    ASSERT_TRUE(MakeAt(wide, c.make));
    if (c.attributes != 0) {
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), c.attributes));
    }
    const DWORD before = GetFileAttributesW(wide.c_str());

    const std::string path = folder.Path(L"messages.dat");
    const Status written = WriteMessageFileTo(path, "Eve", "Mallory", "a much longer message than the one there");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().path, path);
    ExpectSystemReason(written.error());

    EXPECT_EQ(GetFileAttributesW(wide.c_str()), before);
    if (c.make == Make::File) {
        EXPECT_EQ(ReadRaw(wide), kMessage);
    }
    if (c.seenByReader) {
        EXPECT_EQ(ReaderSees(path).From, "Ann");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, WindowsWriterRefusal,
    testing::Values(RefusalCase{"ReadOnlyFileKeepsItsMessage", Make::File, FILE_ATTRIBUTE_READONLY, true},
                    // Written, the reader would never show it, and the composer would have
                    // reported a message saved that nobody sees.
                    RefusalCase{"HiddenFile", Make::File, FILE_ATTRIBUTE_HIDDEN, false},
                    RefusalCase{"SystemFile", Make::File, FILE_ATTRIBUTE_SYSTEM, false},
                    RefusalCase{"Folder", Make::Folder, 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

// Devices have names in every folder; neither the writer nor the reader may treat one as the file.
TEST(WindowsDevices, AreNeitherWrittenNorRead)
{
    const Status written = ReplaceFileInPlace("NUL", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().action, "open for writing");
    const auto read = ReadPendingMessage("NUL");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, PendingMessage{});
}

// The exclusive create: a name taken by anything, a file the reader would not see included.
TEST(WindowsWriteNewFile, NameTakenByAnyKindOfEntryIsAlreadyExists)
{
    WindowsTestFolder folder;
    ASSERT_TRUE(WriteRaw(folder.Wide(L"hidden.txt"), "old"));
    ASSERT_TRUE(SetFileAttributesW(folder.Wide(L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteRaw(folder.Wide(L"readonly.txt"), "old"));
    ASSERT_TRUE(SetFileAttributesW(folder.Wide(L"readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CreateDirectoryW(folder.Wide(L"folder.txt").c_str(), nullptr));

    for (const wchar_t* name : {L"hidden.txt", L"readonly.txt", L"folder.txt"}) {
        SCOPED_TRACE(Utf8FromWide(name));
        const Status created = WriteNewFile(folder.Path(name), "new");
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error().kind, FailureKind::AlreadyExists);
        ExpectSystemReason(created.error());
    }
    EXPECT_EQ(ReadRaw(folder.Wide(L"hidden.txt")), "old");
    EXPECT_EQ(ReadRaw(folder.Wide(L"readonly.txt")), "old");
}

TEST(WindowsDelete, MissingFileIsNotFound)
{
    WindowsTestFolder folder;
    const auto removed = DeleteShownMessage({"", "", ""}, folder.Path(L"gone.dat"));
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().kind, FailureKind::NotFound);
    ExpectSystemReason(removed.error());
}

} // namespace
