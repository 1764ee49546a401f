// The drop file's sharing rules on Windows: what the reader's one read makes of each entry, what
// the writer refuses, and what the delete leaves.
#include "DropFile.h"
#include "WindowsTestFolder.h"

#include <gtest/gtest.h>

namespace {

const std::string kMessage = "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=hi\r\n";
const PendingMessage kShown{"Ann", "Bob", "hi"};

std::string Start(const std::string& path)
{
    const auto read = ReadPendingMessage(path);
    if (!read)
        return "fails: " + read.error().action + ": " + read.error().reason;
    return IsMessageWaiting(read->Message) ? "shows " + read->From + "/" + read->To + "/" + read->Message : "no message";
}

bool SetLength(const std::wstring& path, LONGLONG length)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER at;
    at.QuadPart = length;
    const bool set = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    return CloseHandle(file) && set;
}

TEST(WindowsSharedFile, ReaderTakesOnlyAPlainFileOfAMessagesSize)
{
    WindowsTestFolder folder;
    EXPECT_EQ(Start(folder.Path(L"missing.dat")), "no message");
    ASSERT_TRUE(WriteRaw(folder.Wide(L"plain.dat"), kMessage));
    EXPECT_EQ(Start(folder.Path(L"plain.dat")), "shows Ann/Bob/hi");
    ASSERT_TRUE(WriteRaw(folder.Wide(L"hidden.dat"), kMessage));
    ASSERT_TRUE(SetFileAttributesW(folder.Wide(L"hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Start(folder.Path(L"hidden.dat")), "no message");
    ASSERT_TRUE(CreateDirectoryW(folder.Wide(L"folder.dat").c_str(), nullptr));
    EXPECT_EQ(Start(folder.Path(L"folder.dat")), "no message");
    // Refused by its size, before a byte is read.
    ASSERT_TRUE(SetLength(folder.Wide(L"huge.dat"), LONGLONG{1} << 30));
    EXPECT_EQ(Start(folder.Path(L"huge.dat")), "fails: read: It is larger than 16 MiB, more than any message");
}

TEST(WindowsSharedFile, WriterRefusesASecondLinkAndAnOverlongMessage)
{
    WindowsTestFolder folder;
    ASSERT_TRUE(WriteRaw(folder.Wide(L"elsewhere.txt"), kMessage));
    if (!CreateHardLinkW(folder.Wide(L"messages.dat").c_str(), folder.Wide(L"elsewhere.txt").c_str(), nullptr))
        GTEST_SKIP() << "this file system keeps no hard links";
    const Status linked = WriteMessageFileTo(folder.Path(L"messages.dat"), "Eve", "Bob", "forged");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().action, "open for writing");
    EXPECT_EQ(linked.error().reason, "It has more than one link, so it is not written");
    EXPECT_EQ(ReadRaw(folder.Wide(L"elsewhere.txt")), kMessage);

    const Status overlong = WriteMessageFileTo(folder.Path(L"new.dat"), "Ann", "Bob", std::string(kLargestDropFile, 'x'));
    ASSERT_FALSE(overlong);
    EXPECT_EQ(overlong.error().action, "write");
    EXPECT_EQ(GetFileAttributesW(folder.Wide(L"new.dat").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WindowsSharedFile, DeleteRemovesOnlyTheMessageShownAndKeepsAReadOnlyOne)
{
    WindowsTestFolder folder;
    const std::string path = folder.Path(L"messages.dat");
    ASSERT_TRUE(WriteMessageFileTo(path, "Cy", "Bob", "newer"));
    const auto kept = DeleteShownMessage(kShown, path);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, DeleteOutcome::KeptNewerMessage);
    EXPECT_EQ(Start(path), "shows Cy/Bob/newer");

    ASSERT_TRUE(WriteRaw(folder.Wide(L"messages.dat"), kMessage));
    ASSERT_TRUE(SetFileAttributesW(folder.Wide(L"messages.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    const auto refused = DeleteShownMessage(kShown, path);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().action, "delete");
    EXPECT_EQ(ReadRaw(folder.Wide(L"messages.dat")), kMessage);

    ASSERT_TRUE(SetFileAttributesW(folder.Wide(L"messages.dat").c_str(), FILE_ATTRIBUTE_NORMAL));
    const auto deleted = DeleteShownMessage(kShown, path);
    ASSERT_TRUE(deleted) << deleted.error().reason;
    EXPECT_EQ(*deleted, DeleteOutcome::Deleted);
    EXPECT_EQ(GetFileAttributesW(folder.Wide(L"messages.dat").c_str()), INVALID_FILE_ATTRIBUTES);
    const auto gone = DeleteShownMessage(kShown, path);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, FailureKind::NotFound);
}

// A save that never finished begins with the mark: no message, kept by the delete, replaced whole
// by the next save, longer or shorter than what it replaces.
TEST(WindowsSharedFile, UnfinishedSaveIsNoMessageUntilTheNextSave)
{
    WindowsTestFolder folder;
    const std::string path = folder.Path(L"messages.dat");
    ASSERT_TRUE(WriteRaw(folder.Wide(L"messages.dat"), kUnfinishedMark + kMessage.substr(1)));
    EXPECT_EQ(Start(path), "no message");
    const auto deleted = DeleteShownMessage(kShown, path);
    ASSERT_TRUE(deleted) << deleted.error().reason;
    EXPECT_EQ(*deleted, DeleteOutcome::KeptNewerMessage);
    const std::string longer(100000, 'x');
    ASSERT_TRUE(WriteMessageFileTo(path, "Cy", "Bob", longer));
    EXPECT_EQ(ReadRaw(folder.Wide(L"messages.dat")), FormatMessageFile("Cy", "Bob", longer));
    ASSERT_TRUE(WriteMessageFileTo(path, "Ann", "Bob", "hi"));
    EXPECT_EQ(ReadRaw(folder.Wide(L"messages.dat")), kMessage);
}

// A save right after a delete gets a file of its own, whole.
TEST(WindowsSharedFile, SaveAfterDeleteCreatesTheFileAnew)
{
    WindowsTestFolder folder;
    const std::string path = folder.Path(L"messages.dat");
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(WriteMessageFileTo(path, "Ann", "Bob", "hi"));
        const auto deleted = DeleteShownMessage(kShown, path);
        ASSERT_TRUE(deleted) << deleted.error().reason;
        ASSERT_TRUE(WriteMessageFileTo(path, "Cy", "Bob", "again"));
        ASSERT_EQ(Start(path), "shows Cy/Bob/again");
        ASSERT_TRUE(DeleteShownMessage({"Cy", "Bob", "again"}, path));
    }
}

} // namespace
