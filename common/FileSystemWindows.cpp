#include "FileSystem.h"
#include "WideText.h"

#include <algorithm>
#include <optional>
#include <utility>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// Every open shares everything: a reader that holds the file must not make the composer's save
// or the reader's delete fail, nor the other way round; the lock below orders them instead.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The system's text for an error, without the line break and the full stop it ends with.
std::string SystemReason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return "Error " + std::to_string(error);
    std::wstring_view reason(text, length);
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ' || reason.back() == L'.'))
        reason.remove_suffix(1);
    std::string utf8 = Utf8FromWide(reason);
    LocalFree(text);
    return utf8;
}

Failure SystemFailure(std::string action, const std::string& path, DWORD error)
{
    const FailureKind kind = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? FailureKind::NotFound
                           : (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) ? FailureKind::AlreadyExists
                                                                                          : FailureKind::Other;
    return {std::move(action), path, SystemReason(error), kind};
}

Failure LastFailure(std::string action, const std::string& path)
{
    return SystemFailure(std::move(action), path, GetLastError());
}

// Owns one open file handle and closes it when it goes.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~FileHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }

    HANDLE get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Hands the handle on; it is no longer closed here.
    HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    // Closes now and says how that went.
    Status Close(const std::string& path)
    {
        if (!CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)))
            return std::unexpected(LastFailure("close", path));
        return {};
    }

private:
    HANDLE handle_;
};

Status WriteAll(HANDLE file, std::string_view bytes, const std::string& path)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return std::unexpected(LastFailure("write", path));
        bytes.remove_prefix(written);
    }
    return {};
}

// Writes and closes; the file is closed whatever happens.
Status WriteAndClose(FileHandle file, std::string_view bytes, const std::string& path)
{
    Status written = WriteAll(file.get(), bytes, path);
    Status closed = file.Close(path);
    return written ? closed : written;
}

// A refusal after the open; the caller's handle closes the file untouched.
Status Refuse(const std::string& path, std::string reason)
{
    return std::unexpected(Failure{"open for writing", path, std::move(reason)});
}

// ---------------------------------------------------------------------------------------------
// The shared file's protocol. The lock is one byte far past any drop file's end: Windows locks
// are mandatory, so a lock on the content would make a peer that takes no lock fail to read it.

constexpr DWORD kLockOffsetHigh = 1;  // the byte at 4 GiB
constexpr DWORD kLockWaitMs = 1000;
constexpr int kOpenAttempts = 100;
constexpr DWORD kRefusedAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

enum class Purpose { Read, Write, Delete };

const char* ActionOf(Purpose purpose)
{
    return purpose == Purpose::Read ? "open for reading" : purpose == Purpose::Write ? "open for writing" : "delete";
}

// Takes the lock by polling for about a second. False when it is not had by then: the caller
// goes on unguarded, as a program that takes no lock.
bool Lock(HANDLE file, bool exclusive, ULONGLONG deadline)
{
    DWORD pause = 1;
    for (;;) {
        OVERLAPPED at{};
        at.OffsetHigh = kLockOffsetHigh;
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(file, flags, 0, 1, 0, &at))
            return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
            return false;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, deadline - now)));
        pause = std::min<DWORD>(pause * 2, 16);
    }
}

// True when the open file is still the file at the path: not deleted (a delete on Windows leaves
// the file "delete pending" until its last handle goes) nor replaced since it was opened.
bool StillAtPath(HANDLE file, const std::wstring& path)
{
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
        return false;
    FileHandle now(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION mine, atPath;
    return now.IsOpen() && GetFileInformationByHandle(file, &mine) && GetFileInformationByHandle(now.get(), &atPath)
        && mine.dwVolumeSerialNumber == atPath.dwVolumeSerialNumber && mine.nFileIndexHigh == atPath.nFileIndexHigh
        && mine.nFileIndexLow == atPath.nFileIndexLow;
}

// The path the open file is reached by once every link is followed, "" when it cannot be told.
std::wstring FinalPath(HANDLE file)
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), 0);
        if (length == 0)
            return std::wstring();
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(length + 1);
    }
}

// Under Wine, whether the file opened at `path` was reached through a Unix symbolic link. Wine
// follows such a link even when asked to open the link itself, and shows the file it reaches as
// the link's own (no reparse point, the target's file id), so the link is told by where the
// opened file lies: anywhere but the folder's own place under the name that stands there.
// Wine's own entry point wine_get_unix_file_name gives that name as it is on disk. On Windows
// there is no such entry point, and a link is a reparse point, opened as itself.
bool IsUnixLinkUnderWine(HANDLE file, const std::wstring& path)
{
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    static const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr)
        return false;
    char* unixName = unixFileName(path.c_str());
    if (unixName == nullptr)
        return false;
    const std::string_view name(unixName);
    const std::wstring leaf = WideFromUtf8(std::string(name.substr(name.rfind('/') + 1)));
    HeapFree(GetProcessHeap(), 0, unixName);
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return false;
    FileHandle folder(CreateFileW(path.substr(0, slash + 1).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.IsOpen())
        return false;
    std::wstring expected = FinalPath(folder.get());
    const std::wstring reached = FinalPath(file);
    if (expected.empty() || reached.empty())
        return false;
    if (expected.back() != L'\\')
        expected += L'\\';
    return reached != expected + leaf;
}

struct SharedFile {
    FileHandle file;
    BY_HANDLE_FILE_INFORMATION info;
    bool writable;
};

bool IsNotFound(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Opens what stands at the path for `purpose`, a link or junction as itself, creating nothing.
// An invalid handle when nothing stands there, or (for the reader) nothing it would show; then
// `pending` says whether a deleted file is still on its way out (its name is not free yet).
Result<FileHandle> OpenExisting(const std::wstring& wide, const std::string& path, Purpose purpose, bool& writable,
                                bool& pending)
{
    const char* action = ActionOf(purpose);
    pending = false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // A file deleted while another handle holds it answers "access denied" until that goes.
        pending = GetLastError() == ERROR_ACCESS_DENIED;
        if (IsNotFound(GetLastError()) || pending)
            return FileHandle(INVALID_HANDLE_VALUE);
        return std::unexpected(LastFailure(action, path));
    }
    // The reader takes a folder, a link, a hidden or a system file for no drop file at all.
    if (purpose == Purpose::Read
        && (attributes & (kRefusedAttributes | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
        return FileHandle(INVALID_HANDLE_VALUE);

    const DWORD access = purpose == Purpose::Read ? GENERIC_READ
                       : purpose == Purpose::Write ? GENERIC_READ | GENERIC_WRITE
                                                   : GENERIC_READ | GENERIC_WRITE | DELETE;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    FileHandle file(CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
    writable = purpose != Purpose::Read;
    if (!file.IsOpen() && purpose == Purpose::Delete
        && (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION)) {
        // A file that may be written but not removed (its rights deny the delete, or another
        // program holds it without sharing the delete) is opened to be emptied instead.
        file = FileHandle(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                      flags, nullptr));
    }
    if (!file.IsOpen() && purpose == Purpose::Delete && GetLastError() == ERROR_ACCESS_DENIED) {
        // A read-only file may not be written or removed; it is read, and the failure comes
        // when its removal is tried.
        file = FileHandle(CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
        writable = false;
    }
    if (!file.IsOpen()) {
        // A file this account may not read is not for it: whoever made it made it private.
        if (IsNotFound(GetLastError()) || (purpose == Purpose::Read && GetLastError() == ERROR_ACCESS_DENIED))
            return FileHandle(INVALID_HANDLE_VALUE);
        return std::unexpected(LastFailure(action, path));
    }
    return file;
}

// Opens the shared file for `purpose` and locks it, until the locked file is the one at the
// path. An invalid handle in the result when nothing is there (never for Write, which creates).
Result<SharedFile> OpenShared(const std::string& path, Purpose purpose)
{
    const std::wstring wide = WideFromUtf8(path);
    const ULONGLONG deadline = GetTickCount64() + kLockWaitMs;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        bool writable = false;
        bool pending = false;
        auto opened = OpenExisting(wide, path, purpose, writable, pending);
        if (!opened)
            return std::unexpected(opened.error());
        if (pending) {
            if (attempt + 1 == kOpenAttempts)
                return std::unexpected(SystemFailure(ActionOf(purpose), path, ERROR_ACCESS_DENIED));
            Sleep(1);
            continue;
        }
        if (!opened->IsOpen() && purpose == Purpose::Write) {
            opened = FileHandle(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!opened->IsOpen()) {
                if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
                    return std::unexpected(LastFailure("open for writing", path));
                continue;  // created by another program meanwhile: open that one
            }
            writable = true;
        }
        if (!opened->IsOpen())
            return SharedFile{FileHandle(INVALID_HANDLE_VALUE), {}, false};
        // A pipe or a device (they have names in every folder) could make the reader wait forever.
        if (GetFileType(opened->get()) != FILE_TYPE_DISK) {
            if (purpose == Purpose::Read)
                return SharedFile{FileHandle(INVALID_HANDLE_VALUE), {}, false};
            return std::unexpected(Failure{ActionOf(purpose), path, "It is not a disk file", FailureKind::NotRegular});
        }
        SharedFile shared{std::move(*opened), {}, writable};
        // Refused like a Windows link: the reader finds no drop file, the others refuse it.
        const bool unixLink = IsUnixLinkUnderWine(shared.file.get(), wide);
        if (unixLink && purpose == Purpose::Read)
            return SharedFile{FileHandle(INVALID_HANDLE_VALUE), {}, false};
        Lock(shared.file.get(), purpose != Purpose::Read, deadline);
        if (!GetFileInformationByHandle(shared.file.get(), &shared.info))
            return std::unexpected(LastFailure(ActionOf(purpose), path));
        if (unixLink)
            shared.info.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (StillAtPath(shared.file.get(), wide))
            return shared;
        // Deleted or replaced while this waited: what stands at the path now is what counts.
    }
    return std::unexpected(Failure{ActionOf(purpose), path, "It was replaced again and again while it was opened"});
}

ULONGLONG SizeOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

Status MoveTo(HANDLE file, ULONGLONG offset, const std::string& path, const char* action)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return std::unexpected(LastFailure(action, path));
    return {};
}

Status SetLength(HANDLE file, ULONGLONG length, const std::string& path)
{
    if (auto moved = MoveTo(file, length, path, "truncate"); !moved)
        return moved;
    if (!SetEndOfFile(file))
        return std::unexpected(LastFailure("truncate", path));
    return {};
}

Status WriteAt(HANDLE file, ULONGLONG offset, std::string_view bytes, const std::string& path)
{
    if (auto moved = MoveTo(file, offset, path, "write"); !moved)
        return moved;
    return WriteAll(file, bytes, path);
}

// Reads from the file's position on into [buffer, buffer + size) until it is full or the file
// ends; how many bytes came.
Result<size_t> ReadFully(HANDLE file, char* buffer, size_t size, const std::string& path)
{
    size_t filled = 0;
    while (filled < size) {
        DWORD read = 0;
        if (!ReadFile(file, buffer + filled, static_cast<DWORD>(size - filled), &read, nullptr))
            return std::unexpected(LastFailure("read", path));
        if (read == 0)
            break;
        filled += read;
    }
    return filled;
}

Result<std::string> ReadContent(const SharedFile& shared, const std::string& path)
{
    const Failure tooLarge{"read", path, "It is larger than 16 MiB, more than any message"};
    if (SizeOf(shared.info) > kLargestDropFile)
        return std::unexpected(tooLarge);
    if (auto moved = MoveTo(shared.file.get(), 0, path, "read"); !moved)
        return std::unexpected(moved.error());
    // One byte more than the size, so that a file grown since its size was taken shows.
    std::string content(static_cast<size_t>(SizeOf(shared.info)) + 1, '\0');
    size_t filled = 0;
    for (;;) {
        auto n = ReadFully(shared.file.get(), content.data() + filled, content.size() - filled, path);
        if (!n)
            return std::unexpected(n.error());
        filled += *n;
        if (filled < content.size())
            break;
        if (content.size() > kLargestDropFile)
            return std::unexpected(tooLarge);
        content.resize(std::min(2 * content.size(), kLargestDropFile + 1));
    }
    content.resize(filled);
    return content;
}

// The extended disposition of Windows 10 1709 and later; the headers of older systems lack it.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
struct DispositionEx {
    DWORD flags;
};
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;

// Gives the open file a name of its own beside `path`, so that the name `path` is free at once.
bool RenameAside(HANDLE file, const std::wstring& path)
{
    static LONG counter = 0;
    const std::wstring aside = path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-"
                             + std::to_wstring(InterlockedIncrement(&counter)) + L".deleted";
    const size_t nameBytes = aside.size() * sizeof(wchar_t);
    std::string buffer(sizeof(FILE_RENAME_INFO) + nameBytes, '\0');
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(aside.begin(), aside.end(), rename->FileName);
    return SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(buffer.size()));
}

// Deletes the open file (under the caller's exclusive lock) so that its name is gone, or known
// to be going, before the lock is let go: a save that waited for the lock then finds that its
// file is no longer the one at the path and opens the path again, rather than writing into a
// file that vanishes with the last handle. Three rules meet here:
// - POSIX semantics (NTFS since Windows 10 1709): the name goes when this handle closes, which
//   is when the lock goes, whatever other handles the file has.
// - The classic delete-on-close: the name stays until the file's last handle closes. Windows
//   reports the file as delete pending to every handle meanwhile and refuses to open it again,
//   which the waiting save checks for.
// - Wine: the classic delete, but the file is not reported as delete pending and can still be
//   opened by its name. Renaming it aside frees the name at once, under the lock.
// False, with the system's error, when the file may not be deleted.
bool RemoveOpenFile(HANDLE file, const std::wstring& path)
{
    DispositionEx posix{kDispositionDelete | kDispositionPosixSemantics};
    if (SetFileInformationByHandle(file, kFileDispositionInfoEx, &posix, sizeof posix))
        return true;
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
        return false;
    // Marked first, so that the file goes with its last handle under either name, even when this
    // program ends right here. Where the rename is refused the delete pending state guards.
    RenameAside(file, path);
    return true;
}

} // namespace

std::optional<std::uint64_t> FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
        return std::nullopt;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

Result<std::optional<std::string>> ReadSharedFile(const std::string& path)
{
    auto shared = OpenShared(path, Purpose::Read);
    if (!shared)
        return std::unexpected(shared.error());
    if (!shared->file.IsOpen())
        return std::optional<std::string>();
    auto content = ReadContent(*shared, path);
    if (!content)
        return std::unexpected(content.error());
    return std::optional<std::string>(std::move(*content));
}

Status ReplaceFileInPlace(const std::string& path, std::string_view bytes)
{
    if (bytes.size() > kLargestDropFile)
        return std::unexpected(Failure{"write", path, "The message is larger than 16 MiB, more than the drop file holds"});
    auto opened = OpenShared(path, Purpose::Write);
    if (!opened)
        return std::unexpected(opened.error());
    SharedFile& shared = *opened;
    const DWORD attributes = shared.info.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Refuse(path, "It is a folder");
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Refuse(path, "It is a symbolic link or a junction, which is not followed");
    // Windows refuses the open itself; a file system that does not enforce the attribute (a
    // share served from another system, say) must not cost a read-only file its message either.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return Refuse(path, SystemReason(ERROR_ACCESS_DENIED));
    // The reader takes a hidden or system file for no file at all, so a message written into one
    // would never be shown; Windows refuses to create over such a file too.
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return Refuse(path, SystemReason(ERROR_ACCESS_DENIED));
    // Through a second name the message would land in whatever file that name belongs to.
    if (shared.info.nNumberOfLinks > 1)
        return Refuse(path, "It has more than one link, so it is not written");

    // In the order a reader can tell while unfinished (see kUnfinishedMark): the mark first, the
    // part beyond the old end next, which takes the new space (NTFS writes the rest in place) and
    // whose failure gives the old message back whole, then the rest, the cut to the new length,
    // everything flushed to disk, and the real first byte last. The file grows only by what is
    // written, so no interrupted save leaves zero bytes behind.
    HANDLE file = shared.file.get();
    const ULONGLONG oldLength = SizeOf(shared.info);
    const ULONGLONG newLength = bytes.size();
    if (newLength == 0) {
        if (auto cut = SetLength(file, 0, path); !cut)
            return cut;
        return shared.file.Close(path);
    }
    char oldFirst = 0;
    DWORD oldFirstRead = 0;
    if (oldLength > 0 && MoveTo(file, 0, path, "read"))
        ReadFile(file, &oldFirst, 1, &oldFirstRead, nullptr);
    if (auto marked = WriteAt(file, 0, std::string_view(&kUnfinishedMark, 1), path); !marked)
        return marked;
    const ULONGLONG beyond = std::max<ULONGLONG>(oldLength, 1);
    ULONGLONG end = newLength;
    if (newLength > beyond) {
        if (auto tail = WriteAt(file, beyond, bytes.substr(static_cast<size_t>(beyond)), path); !tail) {
            [[maybe_unused]] auto restored = SetLength(file, oldLength, path);
            if (oldFirstRead == 1)
                [[maybe_unused]] auto first = WriteAt(file, 0, std::string_view(&oldFirst, 1), path);
            return tail;
        }
        end = beyond;
    }
    if (auto written = WriteAt(file, 1, bytes.substr(1, static_cast<size_t>(end) - 1), path); !written)
        return written;
    if (newLength < oldLength)
        if (auto cut = SetLength(file, newLength, path); !cut)
            return cut;
    if (!FlushFileBuffers(file))
        return std::unexpected(LastFailure("write", path));
    if (auto first = WriteAt(file, 0, bytes.substr(0, 1), path); !first)
        return first;
    return shared.file.Close(path);
}

Result<SharedRemoval> RemoveSharedFileIf(const std::string& path,
                                         const std::function<bool(std::string_view content)>& isShown)
{
    auto opened = OpenShared(path, Purpose::Delete);
    if (!opened)
        return std::unexpected(opened.error());
    SharedFile& shared = *opened;
    if (!shared.file.IsOpen())
        return std::unexpected(SystemFailure("delete", path, ERROR_FILE_NOT_FOUND));
    if (shared.info.dwFileAttributes & kRefusedAttributes)
        return std::unexpected(Failure{"delete", path, "It is not a plain file", FailureKind::NotRegular});
    if (SizeOf(shared.info) > kLargestDropFile)
        return SharedRemoval::Kept;  // no message shown was ever that large
    auto content = ReadContent(shared, path);
    if (!content)
        return std::unexpected(content.error());
    if (!isShown(*content))
        return SharedRemoval::Kept;
    // Deleted through the handle that was checked, so it is this file that goes.
    if (RemoveOpenFile(shared.file.get(), WideFromUtf8(path)))
        return SharedRemoval::Removed;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && shared.writable && shared.info.nNumberOfLinks == 1
        && !(shared.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && SetLength(shared.file.get(), 0, path))
        return SharedRemoval::Emptied;
    return std::unexpected(SystemFailure("delete", path, error));
}

Status WriteNewFile(const std::string& path, std::string_view bytes)
{
    const std::wstring wide = WideFromUtf8(path);
    FileHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        Failure failure = LastFailure("create", path);
        // A folder of that name is reported as access denied; the name is taken all the same.
        if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
            failure.kind = FailureKind::AlreadyExists;
        return std::unexpected(std::move(failure));
    }
    return WriteAndClose(std::move(file), bytes, path);
}
