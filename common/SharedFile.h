#pragma once
// The one protocol by which every account's programs share the drop file, written once over the
// primitives of FileSystem.h (docs/shared-file.md): a bounded advisory lock on the file itself,
// nothing opened but a regular file, the locked file the one at the path, a write in an order a
// reader can tell while it is unfinished, each step flushed.

#include "Failure.h"
#include "FileSystem.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The largest drop file read or written: a message is a short note. A larger file is refused by
// its size before a byte of it is read.
constexpr size_t kLargestDropFile = 64 * 1024;

// The shared file's whole content, read under the shared lock and checked unchanged while it was
// read, so that it is the file as it stood at one moment. std::nullopt when no regular file
// stands at the path: nothing (also when it went between a caller's test and this open), a
// symbolic link, a folder, a FIFO, a device, or another account's file that this one may not
// read. A file larger than kLargestDropFile is a failure of kind TooLong.
// Each of the three operations here waits for a file that another program holds without sharing
// it (Windows) as long as for the lock, about a second; a file still held then is a failure of
// kind InUse, in words that tell a person to close that program.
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
// file is opened without creating it, or created exclusively (writable by every account) when
// absent. More bytes than kLargestDropFile fail with kind TooLong before anything is opened.
// Refused: a symbolic link, anything but a regular file, a file with more than one link. A
// refused or failed open, or a write that runs out of space, leaves the old content as it was.
Status ReplaceFileInPlace(const std::string& path, std::string_view bytes);

enum class SharedRemoval {
    Removed,  // the file is gone
    Emptied,  // the system would not let it go (a sticky folder, another account's file), so it
              // was emptied in place: a file of no bytes holds no message
    Kept,     // its content was not what `isShown` looked for; nothing changed
};

// Under the exclusive lock, reads the shared file and, when `isShown` says its content is the
// one the caller showed, removes it, or empties it when it cannot be removed but can be written.
// Nothing at the path is a failure of kind NotFound, as anything but a regular file is a failure.
Result<SharedRemoval> RemoveSharedFileIf(const std::string& path,
                                         const std::function<bool(std::string_view content)>& isShown);
