#pragma once
// The drop file: the one fixed file through which the composer hands a message to the reader.

#include "DropText.h"
#include "Failure.h"
#include "SharedFile.h"

#include <string>
#include <string_view>

// Fixed at build time; nothing at run time changes it.
extern const std::string MessageFilePath;

// The failure of `action` on `path` for want of memory (std::bad_alloc).
Failure NoMemoryFor(std::string action, const std::string& path);

// Replaces the drop file with the three texts (UTF-8, CR LF between message lines), under the
// drop file's protocol (ReplaceFileInPlace): a failed save leaves the earlier message whole, and
// a message that would make the file larger than kLargestDropFile fails with kind TooLong before
// anything is opened.
Status WriteMessageFile(std::string_view sender, std::string_view recipient, std::string_view message);
Status WriteMessageFileTo(const std::string& path, std::string_view sender, std::string_view recipient,
                          std::string_view message);

// The message as the reader shows it: From and To by their lookups, and the whole message text,
// all three from one read of the whole file under the shared lock (ReadSharedFile), so they are one
// composer's message whole. No regular file at the path (also one gone since the caller's test)
// gives three empty texts; a file too large for a drop file, one that kept changing while it was
// read, or a want of memory, is a failure.
Result<PendingMessage> ReadPendingMessage(const std::string& path);

enum class DeleteOutcome { Deleted, KeptNewerMessage };

// Deletes the drop file when it still holds `shown`, checked and removed under the exclusive lock,
// so a save that comes meanwhile is never lost; a different message (saved since) is left for the
// next start. A file the folder will not let go (a sticky folder, another account's file) is
// emptied instead when it can be written. A file that is gone, or can be neither removed nor
// emptied, is a failure.
Result<DeleteOutcome> DeleteShownMessage(const PendingMessageView& shown, const std::string& path);
