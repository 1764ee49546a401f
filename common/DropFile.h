#pragma once
// The drop file: the one fixed file through which the composer hands a message to the reader.

#include "DropText.h"
#include "Failure.h"
#include "FileSystem.h"

#include <optional>
#include <string>
#include <string_view>

// Fixed at build time; nothing at run time changes it.
extern const std::string MessageFilePath;

// Replaces the drop file with the three texts (UTF-8, CR LF between message lines), under the
// drop file's protocol (ReplaceFileInPlace): a failed save leaves the earlier message whole.
Status WriteMessageFile(std::string_view sender, std::string_view recipient, std::string_view message);
Status WriteMessageFileTo(const std::string& path, std::string_view sender, std::string_view recipient,
                          std::string_view message);

// The value of the first line of the file whose key matches `key`. A missing file, a missing key
// and an empty value all give "". A file that exists but cannot be read is a failure. Any file,
// read as it stands, without the drop file's lock or size limit: the programs read the drop file
// through ReadPendingMessage.
Result<std::string> LookupField(std::string_view key, const std::string& path);

// The whole message text (see ReadWholeMessageIn); "" for a missing file.
Result<std::string> ReadWholeMessage(const std::string& path);

// The message as the reader shows it: From and To by their lookups, and the whole message text,
// all three from one read of the file under the shared lock (OpenSharedFileRead), so they are one
// composer's message whole. No regular file at the path (also one gone since the caller's test)
// gives three empty texts; a file too large for a drop file is a failure.
Result<PendingMessage> ReadPendingMessage(const std::string& path);

// A drop file longer than this is read by the reader's start in two steps (PendingMessageRead):
// several times what the header and a first screenful of the message take.
inline constexpr size_t kFirstPartBytes = 64 * 1024;

// The drop file held open under its shared lock for the reader's read in two steps: a long
// message's window opens with what the file's first kFirstPartBytes tell, and the rest is read
// once the window is up. The lock holds in between, so the start and the whole are one message.
class PendingMessageRead {
public:
    // Opens the drop file as ReadPendingMessage does; nothing when no regular file is there.
    static Result<std::optional<PendingMessageRead>> Open(const std::string& path);

    // From, To and the start of a waiting message's text, from the file's first kFirstPartBytes
    // alone (PendingMessageStartIn); nothing when only the whole file can tell, a file too large
    // for a drop file included. The whole message begins with the text given.
    Result<std::optional<PendingMessage>> Start();
    // The whole message, as ReadPendingMessage gives it; once, as the file is let go after it.
    Result<PendingMessage> Whole();

private:
    PendingMessageRead(SharedFileRead file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}

    SharedFileRead file_;
    std::string path_;
};

enum class DeleteOutcome { Deleted, KeptNewerMessage };

// Deletes the drop file when it still holds `shown`, checked and removed under the exclusive lock,
// so a save that comes meanwhile is never lost; a different message (saved since) is left for the
// next start. A file the folder will not let go (a sticky folder, another account's file) is
// emptied instead when it can be written. A file that is gone, or can be neither removed nor
// emptied, is a failure.
Result<DeleteOutcome> DeleteShownMessage(const PendingMessageView& shown, const std::string& path);
