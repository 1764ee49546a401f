// The drop file's sharing rules where Windows has facts of its own: hidden, system and read-only
// files, the delete semantics, a Unix link under Wine, a delete the rights refuse. The cases every
// system shares are in tests/core/SharedFileTests.cpp.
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

} // namespace
