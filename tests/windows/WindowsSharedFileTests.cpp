// The drop file's sharing rules on Windows: what the reader's one read makes of each entry, what
// the writer refuses, and what the delete leaves.
#include "DropFile.h"
#include "WindowsTestFolder.h"

#include <gtest/gtest.h>

#include <functional>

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

// Wine's own entry points that turn a path into the Unix one and back; null on Windows.
using UnixFileName = char*(CDECL*)(const wchar_t*);
using DosFileName = wchar_t*(CDECL*)(const char*);
template <class Function>
Function WineEntry(const char* name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

// Runs a Unix program, as Wine runs one like a Windows program, and waits until `done` holds
// (Wine reports no end of a Unix program to Windows' waits). False when it did not come to that.
bool RunUnix(const char* program, std::wstring arguments, const std::function<bool()>& done)
{
    wchar_t* dosName = WineEntry<DosFileName>("wine_get_dos_file_name")(program);
    if (dosName == nullptr)
        return false;
    std::wstring line = WideFromUtf8(program) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(dosName, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    HeapFree(GetProcessHeap(), 0, dosName);
    if (!started)
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int wait = 0; wait < 500 && !done(); ++wait)
        Sleep(10);
    return done();
}

// A Unix symbolic link made with ln and taken away again with rm before the folder goes (a
// delete through Wine would remove the target and leave the link).
class UnixLink {
public:
    UnixLink(const std::wstring& target, const std::wstring& link) : unixLink_(UnixName(link)), link_(link)
    {
        made_ = RunUnix("/bin/ln", L"-s " + WideFromUtf8(UnixName(target)) + L" " + WideFromUtf8(unixLink_),
                        [this] { return Present(); });
    }
    ~UnixLink()
    {
        RunUnix("/bin/rm", L"-f " + WideFromUtf8(unixLink_), [this] { return !Present(); });
    }
    bool Made() const { return made_; }

private:
    static std::string UnixName(const std::wstring& path)
    {
        char* name = WineEntry<UnixFileName>("wine_get_unix_file_name")(path.c_str());
        std::string copy = name ? name : "";
        HeapFree(GetProcessHeap(), 0, name);
        return copy;
    }
    bool Present() const { return GetFileAttributesW(link_.c_str()) != INVALID_FILE_ATTRIBUTES; }

    std::string unixLink_;
    std::wstring link_;
    bool made_ = false;
};

// Under Wine a Unix symbolic link at the path is refused like a Windows link, though Wine would
// follow it: the start finds no message, the save and the delete refuse it, the target (a file
// in the test's own folder) stays as it was. Wine alone has such links; Windows skips this.
TEST(WindowsSharedFile, UnixLinkUnderWineIsRefused)
{
    if (WineEntry<UnixFileName>("wine_get_unix_file_name") == nullptr || WineEntry<DosFileName>("wine_get_dos_file_name") == nullptr)
        GTEST_SKIP() << "not under Wine";
    WindowsTestFolder folder;
    ASSERT_TRUE(WriteRaw(folder.Wide(L"target.dat"), kMessage));
    const UnixLink link(folder.Wide(L"target.dat"), folder.Wide(L"messages.dat"));
    ASSERT_TRUE(link.Made()) << "ln made no link";

    const std::string path = folder.Path(L"messages.dat");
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
    EXPECT_EQ(ReadRaw(folder.Wide(L"target.dat")), kMessage);
    // The same file under its own name is no link.
    EXPECT_EQ(Start(folder.Path(L"target.dat")), "shows Ann/Bob/hi");
}

// A file that may be written but not removed is emptied in place, and a file of no bytes holds
// no message. The installer's drop file denies the delete to every user; Wine keeps no rights,
// so a second handle that shares reading and writing but not the delete refuses it here. Held
// so that writing is refused too, the file keeps its message and the delete fails.
TEST(WindowsSharedFile, DeleteRefusedButWritingAllowedEmptiesTheFile)
{
    WindowsTestFolder folder;
    const std::string path = folder.Path(L"messages.dat");
    const std::wstring wide = folder.Wide(L"messages.dat");
    struct Case {
        DWORD holderShares;
        bool emptied;
    };
    for (const Case c : {Case{FILE_SHARE_READ | FILE_SHARE_WRITE, true}, Case{FILE_SHARE_READ, false}}) {
        SCOPED_TRACE(c.holderShares);
        ASSERT_TRUE(WriteRaw(wide, kMessage));
        const HANDLE holder = CreateFileW(wide.c_str(), GENERIC_READ, c.holderShares, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        const auto deleted = DeleteShownMessage(kShown, path);
        CloseHandle(holder);
        if (c.emptied) {
            ASSERT_TRUE(deleted) << deleted.error().reason;
            EXPECT_EQ(*deleted, DeleteOutcome::Deleted);
            EXPECT_EQ(ReadRaw(wide), "");
            EXPECT_EQ(Start(path), "no message");
        } else {
            ASSERT_FALSE(deleted);
            EXPECT_EQ(deleted.error().action, "delete");
            EXPECT_EQ(ReadRaw(wide), kMessage);
        }
    }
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
