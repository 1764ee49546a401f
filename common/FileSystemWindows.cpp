#include "FileSystem.h"
#include "WideText.h"

#include <algorithm>
#include <utility>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

// The programs take no locks, as elsewhere: a reader that holds the file for one lookup must not
// make the composer's save or the reader's delete fail, nor the other way round.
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

HANDLE AsHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// Owns one open file handle and closes it when it goes.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&&) = delete;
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

} // namespace

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

Result<std::unique_ptr<FileSource>> FileSource::Open(const std::string& path)
{
    FileHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsOpen())
        return std::unexpected(LastFailure("open for reading", path));
    // A pipe or a device swapped in after the existence test could make the reader wait forever.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return std::unexpected(Failure{"open for reading", path, "It is not a disk file"});
    return std::unique_ptr<FileSource>(new FileSource(path, reinterpret_cast<std::intptr_t>(file.Release())));
}

FileSource::~FileSource()
{
    CloseHandle(AsHandle(handle_));
}

Result<size_t> FileSource::Read(char* buffer, size_t size)
{
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD read = 0;
    if (!ReadFile(AsHandle(handle_), buffer, chunk, &read, nullptr))
        return std::unexpected(LastFailure("read", path_));
    return static_cast<size_t>(read);
}

Status ReplaceFileInPlace(const std::string& path, std::string_view bytes)
{
    // OPEN_ALWAYS does not truncate: the file is only emptied once it is known to be a plain disk
    // file. A symbolic link or a junction is opened as itself and then refused, never followed.
    FileHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.IsOpen())
        return std::unexpected(LastFailure("open for writing", path));
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return Refuse(path, "It is not a disk file");
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info))
        return std::unexpected(LastFailure("open for writing", path));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Refuse(path, "It is a folder");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Refuse(path, "It is a symbolic link or a junction, which is not followed");
    // Windows refuses the open itself; a file system that does not enforce the attribute (a
    // share served from another system, say) must not cost a read-only file its message either.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return Refuse(path, SystemReason(ERROR_ACCESS_DENIED));
    // The reader takes a hidden or system file for no file at all, so a message written into one
    // would never be shown; Windows refuses to create over such a file too.
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        return Refuse(path, SystemReason(ERROR_ACCESS_DENIED));
    if (!SetEndOfFile(file.get()))
        return std::unexpected(LastFailure("truncate", path));
    return WriteAndClose(std::move(file), bytes, path);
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

Status RemoveFile(const std::string& path)
{
    if (!DeleteFileW(WideFromUtf8(path).c_str()))
        return std::unexpected(LastFailure("delete", path));
    return {};
}
