#pragma once
// The thin layer between the drop-file rules and the operating system. Paths are UTF-8 text.
// Every function opens, uses and closes its file before it returns.
//
// ReadSharedFile, ReplaceFileInPlace and RemoveSharedFileIf are the one protocol by which every
// account's programs share the drop file (docs/shared-file.md): a bounded advisory lock, and
// nothing opened but a regular file.

#include "Failure.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The largest drop file read or written: far beyond any message typed, and small enough that a
// huge (or huge and sparse) file planted at the path is refused at once, before it is read.
constexpr size_t kLargestDropFile = 16 * 1024 * 1024;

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

// The shared file's whole content, read in one go under the shared lock, so that it is one
// writer's bytes whole. std::nullopt when no regular file stands at the path: nothing (also when
// it went between a caller's test and this open), a symbolic link, a folder, a FIFO, a device. A
// file larger than kLargestDropFile is a failure, found from its size before a byte is read.
Result<std::optional<std::string>> ReadSharedFile(const std::string& path);

// The first byte of a shared file while ReplaceFileInPlace is writing it: the real first byte is
// written last, after everything else is on disk, so a file that begins with this one is a save
// that has not finished (its writer killed, or the power cut) and holds no message. No text
// writes it (DEL); other programs read such a file as before.
constexpr char kUnfinishedMark = '\x7f';
inline bool IsUnfinishedSave(std::string_view bytes)
{
    return !bytes.empty() && bytes.front() == kUnfinishedMark;
}

// Replaces the shared file's content with `bytes`, in place, under the exclusive lock: the
// file is opened without creating it, or created exclusively when absent, and then made
// writable for every account. Space for the new bytes is reserved before the first byte is
// written, so a full disk or a file-size limit fails with the old content intact. Refused: a
// symbolic link, anything but a regular file, a file with more than one link, and more bytes
// than kLargestDropFile. A refused or failed open leaves an existing file as it was. The bytes
// are written in one pass, with kUnfinishedMark in place of the first until the rest is on disk.
Status ReplaceFileInPlace(const std::string& path, std::string_view bytes);

enum class SharedRemoval {
    Removed,  // the file is gone
    Emptied,  // the folder would not let it go (a sticky folder, another account's file), so it
              // was emptied in place: a file of no bytes holds no message
    Kept,     // its content was not what `isShown` looked for; nothing changed
};

// Under the exclusive lock, reads the shared file and, when `isShown` says its content is the
// one the caller showed, removes it, or empties it when it cannot be removed but can be written.
// Nothing at the path is a failure of kind NotFound, as anything but a regular file is a failure.
Result<SharedRemoval> RemoveSharedFileIf(const std::string& path,
                                         const std::function<bool(std::string_view content)>& isShown);

// Creates a new file exclusively and writes `bytes`; a name already taken, by a file of any
// kind, fails with FailureKind::AlreadyExists and is left alone.
Status WriteNewFile(const std::string& path, std::string_view bytes);
