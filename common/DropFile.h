#pragma once
// The drop file: the one fixed file through which the composer hands a message to the reader.

#include "DropText.h"
#include "Failure.h"
#include "FileSystem.h"

#include <string>
#include <string_view>

// Fixed at build time; nothing at run time changes it.
extern const std::string MessageFilePath;

// Replaces the drop file with the three texts (UTF-8, CR LF between message lines).
Status WriteMessageFile(std::string_view sender, std::string_view recipient, std::string_view message);
Status WriteMessageFileTo(const std::string& path, std::string_view sender, std::string_view recipient,
                          std::string_view message);

// The value of the first line of the file whose key matches `key`. A missing file, a missing key
// and an empty value all give "". A file that exists but cannot be read is a failure.
Result<std::string> LookupField(std::string_view key, const std::string& path);

// The whole message text (see ReadWholeMessageIn); "" for a missing file.
Result<std::string> ReadWholeMessage(const std::string& path);

// The message as the reader shows it: From and To by their lookups, and the whole message text.
// The first failure ends the reading.
Result<PendingMessage> ReadPendingMessage(const std::string& path);

enum class DeleteOutcome { Deleted, KeptNewerMessage };

// Deletes the drop file when it still holds `shown`; a different message (saved since) is left
// for the next start. A file that is gone, or cannot be removed, is a failure.
Result<DeleteOutcome> DeleteShownMessage(const PendingMessage& shown, const std::string& path);
