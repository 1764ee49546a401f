#pragma once
// The thin layer between the drop-file rules and the operating system. Paths are UTF-8 text.
//
// Above the line: what the programs ask of files directly. Below it: the few primitives of each
// system (FileSystemPosix.cpp, FileSystemWindows.cpp) over which SharedFile.cpp writes the one
// protocol by which every account's programs share the drop file (docs/shared-file.md).

#include "Failure.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The size in bytes of the ordinary file that stands at `path`, or nothing when none does; the
// file is not opened. On Windows a directory, a hidden or a system file counts as absent;
// elsewhere anything but a regular file does (a symbolic link counts as what it points at).
// Only a hint: the file may change before it is read.
std::optional<std::uint64_t> FileSize(const std::string& path);
// True when an ordinary file stands at `path`, as FileSize finds it.
inline bool FileExists(const std::string& path)
{
    return FileSize(path).has_value();
}

// Creates a new file exclusively and writes `bytes`; a name already taken, by a file of any
// kind, fails with FailureKind::AlreadyExists and is left alone.
Status WriteNewFile(const std::string& path, std::string_view bytes);

// ---------------------------------------------------------------------------------------------
// The primitives. A failure carries the system's own words, and the `action` where one is given.

// An open file of this system: a descriptor, or a handle on Windows. Closed when it goes.
class SystemFile {
public:
    SystemFile() = default;
    explicit SystemFile(std::intptr_t native) : native_(native) {}
    SystemFile(SystemFile&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}
    SystemFile& operator=(SystemFile&& other) noexcept
    {
        std::swap(native_, other.native_);
        return *this;
    }
    ~SystemFile();

    bool IsOpen() const { return native_ != kNone; }
    std::intptr_t Native() const { return native_; }
    // Hands the file on; it is no longer closed here.
    std::intptr_t Release() { return std::exchange(native_, kNone); }

private:
    static constexpr std::intptr_t kNone = -1;  // no descriptor, INVALID_HANDLE_VALUE
    std::intptr_t native_ = kNone;
};

enum class Access {
    Read,
    Write,   // reading and writing
    Delete,  // reading, writing and removing
};

// Opens the regular file that stands at `path` itself for `access`, never following a link or
// blocking on a FIFO, creating nothing. Fails with kind NotFound when nothing stands there,
// NotRegular for anything the drop file may not be (a link, a folder, a FIFO, a device; on
// Windows a hidden or system file too), Denied when this account may not have that access, and
// on Windows InUse while another program holds the file without sharing that access.
Result<SystemFile> OpenNoFollow(const std::string& path, Access access, const char* action);

enum class Audience {
    Creator,       // the system's default permissions (the umask)
    EveryAccount,  // every account may read and write it, whatever the umask
};
// Creates `path` exclusively, for reading and writing; kind AlreadyExists when the name is taken.
Result<SystemFile> CreateExclusively(const std::string& path, Audience audience, const char* action);

enum class LockMode { Shared, Exclusive };
enum class LockTry {
    Locked,
    Busy,         // another holds it
    Unavailable,  // the file system keeps no such lock
};
// One try for the advisory lock, without waiting.
LockTry TryLock(const SystemFile& file, LockMode mode);

// What tells one state of an open file from another.
struct FileFacts {
    std::uint64_t size = 0;
    std::uint64_t links = 1;
    std::int64_t modified = 0;  // the times of the last change, in the system's units
    std::int64_t changed = 0;
    bool operator==(const FileFacts&) const = default;
};
Result<FileFacts> FactsOf(const SystemFile& file, const std::string& path, const char* action);

// Whether the open file is still the file that stands at `path`: neither removed (nor, on
// Windows, on its way out) nor replaced.
Result<bool> StillAtPath(const SystemFile& file, const std::string& path, const char* action);

// One read at `offset` into `buffer`: how many bytes came, 0 at the end of the file. On Windows
// a read or a write of bytes that another program has locked fails with kind InUse.
Result<size_t> ReadAt(const SystemFile& file, std::uint64_t offset, char* buffer, size_t size,
                      const std::string& path);
// Writes all of `bytes` at `offset`.
Status WriteAt(const SystemFile& file, std::uint64_t offset, std::string_view bytes, const std::string& path);
Status SetLength(const SystemFile& file, std::uint64_t length, const std::string& path);
// Everything written so far on disk before this returns.
Status Flush(const SystemFile& file, const std::string& path);

// Makes an open shared file ready for `length` bytes: where the system can, their space is
// reserved, so that writing them cannot run out of it (true); false where it cannot.
Result<bool> PrepareToWrite(const SystemFile& file, std::uint64_t length, const std::string& path);

// Removes the open file from `path`, its name free before the file is let go. Kind Denied when
// the system refuses this account the removal (a sticky folder, the file's rights).
Status RemoveOpened(const SystemFile& file, const std::string& path);

// Closes now and says how that went: some file systems report a failed write only here.
Status Close(SystemFile& file, const std::string& path);
