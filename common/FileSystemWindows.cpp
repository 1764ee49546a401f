#include "FileSystem.h"
#include "WideText.h"

#include <algorithm>
#include <string>
#include <utility>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// Every open shares everything: a reader that holds the file must not make the composer's save
// or the reader's delete fail, nor the other way round; the lock orders them instead.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The lock is one byte far past any drop file's end, the byte at 4 GiB: Windows locks are
// mandatory, so a lock on the content would make a peer that takes no lock fail to read it.
constexpr DWORD kLockOffsetHigh = 1;

const char* const kLink = "It is a symbolic link or a junction, which is not followed";
const char* const kNotDiskFile = "It is not a disk file";

HANDLE Handle(const SystemFile& file)
{
    return reinterpret_cast<HANDLE>(file.Native());
}

SystemFile Opened(HANDLE handle)
{
    return SystemFile(reinterpret_cast<std::intptr_t>(handle));
}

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
                           : error == ERROR_ACCESS_DENIED                                  ? FailureKind::Denied
                           : (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) ? FailureKind::InUse
                                                                                                 : FailureKind::Other;
    return {std::move(action), path, SystemReason(error), kind};
}

Failure LastFailure(std::string action, const std::string& path)
{
    return SystemFailure(std::move(action), path, GetLastError());
}

Failure NotRegular(const char* action, const std::string& path, std::string reason)
{
    return {action, path, std::move(reason), FailureKind::NotRegular};
}

// Why a file with these attributes is no drop file; "" when it may be one.
std::string Refusal(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return kLink;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "It is a folder";
    // The reader takes a hidden or system file for no file at all, so a message written into one
    // would never be shown; Windows refuses to create over such a file too.
    if (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return SystemReason(ERROR_ACCESS_DENIED);
    return {};
}

// Ticks of 100 ns, as the system counts file times.
std::int64_t Ticks(LARGE_INTEGER time)
{
    return time.QuadPart;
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
    SystemFile folder = Opened(CreateFileW(path.substr(0, slash + 1).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.IsOpen())
        return false;
    std::wstring expected = FinalPath(Handle(folder));
    const std::wstring reached = FinalPath(file);
    if (expected.empty() || reached.empty())
        return false;
    if (expected.back() != L'\\')
        expected += L'\\';
    return reached != expected + leaf;
}

// True when the open file is still the file at the path: not deleted (a delete on Windows leaves
// the file "delete pending" until its last handle goes) nor replaced since it was opened.
bool IsStillAtPath(HANDLE file, const std::wstring& path)
{
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
        return false;
    SystemFile now = Opened(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION mine, atPath;
    return now.IsOpen() && GetFileInformationByHandle(file, &mine) && GetFileInformationByHandle(Handle(now), &atPath)
        && mine.dwVolumeSerialNumber == atPath.dwVolumeSerialNumber && mine.nFileIndexHigh == atPath.nFileIndexHigh
        && mine.nFileIndexLow == atPath.nFileIndexLow;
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

SystemFile::~SystemFile()
{
    if (IsOpen())
        CloseHandle(Handle(*this));
}

std::optional<std::uint64_t> FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)
        || (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
        return std::nullopt;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

Result<SystemFile> OpenNoFollow(const std::string& path, Access access, const char* action)
{
    const std::wstring wide = WideFromUtf8(path);
    // A file deleted while another handle holds it answers "access denied" until that handle
    // goes, and then its name is free.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    for (int wait = 0; attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_ACCESS_DENIED && wait < 100; ++wait) {
        Sleep(1);
        attributes = GetFileAttributesW(wide.c_str());
    }
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::unexpected(LastFailure(action, path));
    if (const std::string refusal = Refusal(attributes); !refusal.empty())
        return std::unexpected(NotRegular(action, path, refusal));
    const DWORD rights = access == Access::Read    ? GENERIC_READ
                       : access == Access::Write ? GENERIC_READ | GENERIC_WRITE
                                                 : GENERIC_READ | GENERIC_WRITE | DELETE;
    SystemFile file = Opened(CreateFileW(wide.c_str(), rights, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsOpen())
        return std::unexpected(LastFailure(action, path));
    // A pipe or a device (they have names in every folder) could make the reader wait forever.
    if (GetFileType(Handle(file)) != FILE_TYPE_DISK)
        return std::unexpected(NotRegular(action, path, kNotDiskFile));
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(Handle(file), &info))
        return std::unexpected(LastFailure(action, path));
    if (const std::string refusal = Refusal(info.dwFileAttributes); !refusal.empty())
        return std::unexpected(NotRegular(action, path, refusal));
    if (IsUnixLinkUnderWine(Handle(file), wide))
        return std::unexpected(NotRegular(action, path, kLink));
    // Windows refuses to write a read-only file; a file system that does not enforce the
    // attribute (a share served from another system, say) must not cost it its message either.
    if (access != Access::Read && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        return std::unexpected(SystemFailure(action, path, ERROR_ACCESS_DENIED));
    return file;
}

// A file the composer creates has the folder's permissions, whoever it is for.
Result<SystemFile> CreateExclusively(const std::string& path, Audience, const char* action)
{
    const std::wstring wide = WideFromUtf8(path);
    SystemFile file = Opened(CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        Failure failure = LastFailure(action, path);
        // A folder of that name is reported as access denied; the name is taken all the same.
        if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
            failure.kind = FailureKind::AlreadyExists;
        return std::unexpected(std::move(failure));
    }
    if (GetFileType(Handle(file)) != FILE_TYPE_DISK)
        return std::unexpected(NotRegular(action, path, kNotDiskFile));
    return file;
}

LockTry TryLock(const SystemFile& file, LockMode mode)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(Handle(file), flags, 0, 1, 0, &at))
        return LockTry::Locked;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockTry::Busy : LockTry::Unavailable;
}

Result<FileFacts> FactsOf(const SystemFile& file, const std::string& path, const char* action)
{
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(Handle(file), FileStandardInfo, &standard, sizeof standard)
        || !GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &basic, sizeof basic))
        return std::unexpected(LastFailure(action, path));
    return FileFacts{static_cast<std::uint64_t>(standard.EndOfFile.QuadPart), standard.NumberOfLinks,
                     Ticks(basic.LastWriteTime), Ticks(basic.ChangeTime)};
}

Result<bool> StillAtPath(const SystemFile& file, const std::string& path, const char*)
{
    return IsStillAtPath(Handle(file), WideFromUtf8(path));
}

Result<size_t> ReadAt(const SystemFile& file, std::uint64_t offset, char* buffer, size_t size, const std::string& path)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(Handle(file), buffer, static_cast<DWORD>(std::min<size_t>(size, 1u << 30)), &read, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        return std::unexpected(LastFailure("read", path));
    }
    return read;
}

Status WriteAt(const SystemFile& file, std::uint64_t offset, std::string_view bytes, const std::string& path)
{
    while (!bytes.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!WriteFile(Handle(file), bytes.data(), static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30)), &written, &at))
            return std::unexpected(LastFailure("write", path));
        bytes.remove_prefix(written);
        offset += written;
    }
    return {};
}

Status SetLength(const SystemFile& file, std::uint64_t length, const std::string& path)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(Handle(file), at, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle(file)))
        return std::unexpected(LastFailure("truncate", path));
    return {};
}

Status Flush(const SystemFile& file, const std::string& path)
{
    if (!FlushFileBuffers(Handle(file)))
        return std::unexpected(LastFailure("write", path));
    return {};
}

// Nothing is reserved: the part beyond the old end, written first, takes the new space (NTFS
// writes the rest in place).
Result<bool> PrepareToWrite(const SystemFile&, std::uint64_t, const std::string&)
{
    return false;
}

Status RemoveOpened(const SystemFile& file, const std::string& path)
{
    if (!RemoveOpenFile(Handle(file), WideFromUtf8(path)))
        return std::unexpected(LastFailure("delete", path));
    return {};
}

Status Close(SystemFile& file, const std::string& path)
{
    if (!CloseHandle(reinterpret_cast<HANDLE>(file.Release())))
        return std::unexpected(LastFailure("close", path));
    return {};
}
