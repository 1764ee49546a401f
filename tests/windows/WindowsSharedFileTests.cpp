// The drop file's sharing rules where Windows has facts of its own: hidden, system and read-only
// files, the delete semantics, a Unix link under Wine, a delete the rights refuse, a file another
// program holds without sharing it. The cases every system shares are in
// tests/core/SharedFileTests.cpp.
#include "DropFile.h"
#include "WindowsTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

const std::string kMessage = "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=hi\r\n";
const PendingMessage kShown{"Ann", "Bob", "hi"};

std::string Failed(const Failure& failure)
{
    return "fails: " + failure.action + ": " + failure.reason + (failure.kind == FailureKind::InUse ? " [in use]" : "");
}

std::string Start(const std::string& path)
{
    const auto read = ReadPendingMessage(path);
    if (!read)
        return Failed(read.error());
    return IsMessageWaiting(read->Message) ? "shows " + read->From + "/" + read->To + "/" + read->Message : "no message";
}

// The reader takes a hidden or a system file for no drop file, even when it reads one straight
// away without the existence test.
TEST(WindowsSharedFile, HiddenOrSystemFileIsNoDropFile)
{
    WindowsTestFolder folder;
    for (const DWORD attribute : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_SYSTEM}}) {
        SCOPED_TRACE(attribute);
        const std::wstring wide = folder.Wide(L"messages.dat");
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteRaw(wide, kMessage));
        ASSERT_TRUE(SetFileAttributesW(wide.c_str(), attribute));
        EXPECT_EQ(Start(folder.Path(L"messages.dat")), "no message");
        EXPECT_EQ(ReadRaw(wide), kMessage);
    }
}

// A read-only file keeps its message: the delete is refused, and once the attribute is gone the
// same delete removes it.
TEST(WindowsSharedFile, DeleteKeepsAReadOnlyFile)
{
    WindowsTestFolder folder;
    const std::string path = folder.Path(L"messages.dat");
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
}

// The delete frees the name at once even while another handle holds the file (a save waiting
// for the lock holds one): a save that comes next makes a file of its own, which stays when the
// other handle closes. With the classic delete alone, Wine kept the name until that handle
// closed, and the save went into the file on its way out.
TEST(WindowsSharedFile, DeleteFreesTheNameWhileTheFileIsHeld)
{
    WindowsTestFolder folder;
    const std::string path = folder.Path(L"messages.dat");
    ASSERT_TRUE(WriteMessageFileTo(path, "Ann", "Bob", "hi"));
    const HANDLE held = CreateFileW(folder.Wide(L"messages.dat").c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto deleted = DeleteShownMessage(kShown, path);
    ASSERT_TRUE(deleted) << deleted.error().reason;
    EXPECT_EQ(*deleted, DeleteOutcome::Deleted);
    EXPECT_EQ(GetFileAttributesW(folder.Wide(L"messages.dat").c_str()), INVALID_FILE_ATTRIBUTES);
    const Status saved = WriteMessageFileTo(path, "Cy", "Bob", "after the delete");
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().reason);
    CloseHandle(held);
    EXPECT_EQ(Start(path), "shows Cy/Bob/after the delete");
    // Nothing is left beside it once the last handle has gone.
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(folder.Wide(L"*.deleted").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "left behind: " << Utf8FromWide(found.cFileName);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

// Under Wine a Unix symbolic link at the path is refused like a Windows link, though Wine would
// follow it: the start finds no message, the save and the delete refuse it, the target stays as
// it was. The script that runs the suites (run-under-wine.sh) makes the link inside the prefix's
// own drive C:, a folder holding target.dat and messages.dat, a relative link to it, and names
// that folder in BRIEFLET_UNIX_LINK_FIXTURE. Wine alone has such links; Windows skips this.
TEST(WindowsSharedFile, UnixLinkUnderWineIsRefused)
{
    if (GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name") == nullptr)
        GTEST_SKIP() << "not under Wine";
    const char* fixture = std::getenv("BRIEFLET_UNIX_LINK_FIXTURE");
    ASSERT_NE(fixture, nullptr) << "BRIEFLET_UNIX_LINK_FIXTURE names no folder (run-under-wine.sh makes it)";
    const std::string folder = fixture;
    const std::wstring target = WideFromUtf8(folder + "\\target.dat");
    const std::string path = folder + "\\messages.dat";
    // The target is written by its own name, never through the link.
    ASSERT_TRUE(WriteRaw(target, kMessage));
    ASSERT_EQ(ReadRaw(WideFromUtf8(path)), kMessage) << "messages.dat is no link to target.dat";

    EXPECT_EQ(Start(path), "no message");
    const Status written = WriteMessageFileTo(path, "Eve", "Bob", "through the link");
    EXPECT_FALSE(written);
    if (!written) {
        EXPECT_EQ(written.error().reason, "It is a symbolic link or a junction, which is not followed");
    }
    const auto deleted = DeleteShownMessage(kShown, path);
    EXPECT_FALSE(deleted);
    if (!deleted) {
        EXPECT_EQ(deleted.error().kind, FailureKind::NotRegular);
    }
    EXPECT_EQ(ReadRaw(target), kMessage);
    EXPECT_EQ(ReadRaw(WideFromUtf8(path)), kMessage) << "the link is gone";
    // The same file under its own name is no link.
    EXPECT_EQ(Start(Utf8FromWide(target)), "shows Ann/Bob/hi");
}

// A file that may be written but not removed is emptied in place, and a file of no bytes holds
// no message. The installer's drop file denies the delete to every user; Wine keeps no rights,
// so a second handle that shares reading and writing but not the delete refuses it here.
TEST(WindowsSharedFile, DeleteRefusedButWritingAllowedEmptiesTheFile)
{
    WindowsTestFolder folder;
    const std::string path = folder.Path(L"messages.dat");
    const std::wstring wide = folder.Wide(L"messages.dat");
    ASSERT_TRUE(WriteRaw(wide, kMessage));
    const HANDLE holder = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const auto deleted = DeleteShownMessage(kShown, path);
    CloseHandle(holder);
    ASSERT_TRUE(deleted) << deleted.error().reason;
    EXPECT_EQ(*deleted, DeleteOutcome::Deleted);
    EXPECT_EQ(ReadRaw(wide), "");
    EXPECT_EQ(Start(path), "no message");
}

enum class Operation { Start, Save, Delete };

// What the reader's start, the composer's save or the reader's delete makes of the file at `path`.
std::string Outcome(Operation operation, const std::string& path)
{
    switch (operation) {
    case Operation::Start:
        return Start(path);
    case Operation::Save: {
        const Status saved = WriteMessageFileTo(path, "Cy", "Bob", "newer");
        return saved ? "saved" : Failed(saved.error());
    }
    case Operation::Delete: {
        const auto deleted = DeleteShownMessage(kShown, path);
        return !deleted ? Failed(deleted.error()) : *deleted == DeleteOutcome::Deleted ? "deleted" : "kept";
    }
    }
    return "no operation";
}

// Another program holds the drop file and shares it with no one, or shares only its reading: the
// start, the save and the delete wait for it as for the lock, about a second, then say once, in
// words, that another program is using the file, and nothing changes. Let go within that wait
// (after 300 ms), the same operation goes through.
TEST(WindowsSharedFile, FileHeldWithoutSharingIsWaitedForThenInUse)
{
    const std::string inUse = "Another program is using it; close that program and try again [in use]";
    const std::string newer = "[msg]\r\nfrom=Cy\r\nto=Bob\r\nmessage=newer\r\n";
    struct Case {
        const char* name;
        DWORD holderShares;
        Operation operation;
        std::string whileHeld;  // the outcome while the file is held throughout; the file unchanged
        std::string letGo;      // the outcome when it is let go within the wait, and the file then
        std::string afterLetGo;
    };
    const Case cases[] = {
        {"nothing shared, start", 0, Operation::Start, "fails: open for reading: " + inUse, "shows Ann/Bob/hi", kMessage},
        {"nothing shared, save", 0, Operation::Save, "fails: open for writing: " + inUse, "saved", newer},
        {"nothing shared, delete", 0, Operation::Delete, "fails: delete: " + inUse, "deleted", "<absent>"},
        {"reading shared, start", FILE_SHARE_READ, Operation::Start, "shows Ann/Bob/hi", "shows Ann/Bob/hi", kMessage},
        {"reading shared, save", FILE_SHARE_READ, Operation::Save, "fails: open for writing: " + inUse, "saved", newer},
        // Opened for reading alone, the delete could neither remove nor empty the file.
        {"reading shared, delete", FILE_SHARE_READ, Operation::Delete, "fails: delete: " + inUse, "deleted", "<absent>"},
    };
    WindowsTestFolder folder;
    const std::string path = folder.Path(L"messages.dat");
    const std::wstring wide = folder.Wide(L"messages.dat");
    for (const Case& c : cases) {
        for (const bool letGo : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (letGo ? ", let go after 300 ms" : ", held throughout"));
            ASSERT_TRUE(WriteRaw(wide, kMessage));
            const HANDLE holder = CreateFileW(wide.c_str(), GENERIC_READ, c.holderShares, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            std::thread letter;
            if (letGo)
                letter = std::thread([holder] {
                    Sleep(300);
                    CloseHandle(holder);
                });
            const std::string outcome = Outcome(c.operation, path);
            if (letGo)
                letter.join();
            else
                CloseHandle(holder);
            EXPECT_EQ(outcome, letGo ? c.letGo : c.whileHeld);
            EXPECT_EQ(ReadRaw(wide), letGo ? c.afterLetGo : kMessage);
        }
    }
}

} // namespace
