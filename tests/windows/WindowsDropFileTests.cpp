// The drop file at its real place, c:\windows\messages.dat, and paths that the ANSI code page
// cannot spell.
#include "DropFile.h"
#include "Fixtures.h"
#include "WindowsTestFolder.h"

#include <gtest/gtest.h>

namespace {

// Checks the drop file's writer, reader and delete against Win32 calls made directly, first at the
// fixed path in the Windows folder, then under names beyond ASCII in a test folder. Both tests run
// one cycle: save through the core, compare the raw bytes, read back, delete, and confirm that the
// name is gone. The steps depend on their order, since each works on what the one before left on
// disk.
std::wstring WindowsFolderFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH + 1];
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH + 1);
    return std::wstring(folder, length) + L"\\" + name;
}

TEST(WindowsDropFile, MessageFilePathIsWrittenReadAndDeletedInTheWindowsFolder)
{
    ASSERT_EQ(MessageFilePath, "c:\\windows\\messages.dat");
    const std::wstring dropFile = WindowsFolderFile(L"messages.dat");
    // Never overwrite a message that is really waiting on this machine.
    ASSERT_EQ(GetFileAttributesW(dropFile.c_str()), INVALID_FILE_ATTRIBUTES)
        << "a drop file is already waiting; this test leaves it alone";

    // Declared after the check above, so it can't remove a message that was already there, and
    // before the first save, because a failing ASSERT returns from the test and the destructor
    // must still run.
    struct Cleanup {
        std::wstring path;
        ~Cleanup()
        {
            // DeleteFileW refuses a read-only file, so the attributes are reset first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    } cleanup{dropFile};

    ASSERT_TRUE(WriteMessageFile("Ann", "Bob", fixtures::kExampleMessage));
    EXPECT_EQ(ReadRaw(dropFile), fixtures::kExampleDropFile);
    EXPECT_TRUE(FileExists(MessageFilePath));
    EXPECT_EQ(LookupField("Message", ReadRaw(dropFile)), "Lunch at one");
    EXPECT_EQ(ReaderSees(MessageFilePath), (PendingMessage{"Ann", "Bob", fixtures::kExampleMessage}));

    // A save replaces the whole file, whatever its length was.
    ASSERT_TRUE(WriteMessageFile("", "", ""));
    EXPECT_EQ(ReadRaw(dropFile), "[msg]\r\nfrom=\r\nto=\r\nmessage=\r\n");

    // The delete compares the message it is given with the one in the file, so this passes the
    // three empty texts saved last, not Ann's.
    const auto deleted = DeleteShownMessage({"", "", ""}, MessageFilePath);
    ASSERT_TRUE(deleted) << deleted.error().reason;
    EXPECT_EQ(*deleted, DeleteOutcome::Deleted);
    EXPECT_EQ(GetFileAttributesW(dropFile.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(FileExists(MessageFilePath));
}

struct NameCase {
    const char* label;
    std::wstring name;
};

class WindowsPathNames : public testing::TestWithParam<NameCase> {};

// The core takes UTF-8; the file must get exactly the name that the wide-character API spells,
// including characters that no ANSI code page holds.
TEST_P(WindowsPathNames, WideCharacterNamesReachTheFileSystemUnchanged)
{
    WindowsTestFolder folder;
    const std::wstring folderName = L"Ordner \u00C4 \u65E5\u672C";
    ASSERT_TRUE(CreateDirectoryW(folder.Wide(folderName).c_str(), nullptr));
    const std::wstring wide = folder.Wide(folderName + L"\\" + GetParam().name);
    const std::string path = Utf8FromWide(wide);

    ASSERT_TRUE(WriteMessageFileTo(path, "Ann", "Bob", "hi"));
    EXPECT_EQ(ReadRaw(wide), "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=hi\r\n");
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReaderSees(path).From, "Ann");

    // The file saved above still holds the name, so creating it anew must fail.
    const auto taken = WriteNewFile(path, "x");
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, FailureKind::AlreadyExists);

    const auto deleted = DeleteShownMessage({"Ann", "Bob", "hi"}, path);
    ASSERT_TRUE(deleted && *deleted == DeleteOutcome::Deleted);
    EXPECT_EQ(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(FileExists(path));

    // The same call succeeds now that the delete has freed the name.
    ASSERT_TRUE(WriteNewFile(path, "saved\r\n"));
    EXPECT_EQ(ReadRaw(wide), "saved\r\n");
}

// The label becomes the end of the test's name, where GoogleTest takes only letters, digits and
// underscores. U+1F600 is two UTF-16 units (D83D DE00) but four UTF-8 bytes (F0 9F 98 80), so that
// case fails if surrogates are converted singly.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsPathNames,
    testing::Values(NameCase{"Western", L"Gr\u00FC\u00DFe an J\u00FCrgen.txt"},
                    NameCase{"Cyrillic", L"\u041F\u0440\u0438\u0432\u0435\u0442.dat"},
                    NameCase{"Japanese", L"\u65E5\u672C\u8A9E \u30E1\u30E2.txt"},
                    NameCase{"BeyondTheBasicPlane", L"smile \U0001F600.txt"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
