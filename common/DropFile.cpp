#include "DropFile.h"

#include <new>
#include <utility>

#ifndef BRIEFLET_DROP_PATH
#ifdef _WIN32
#define BRIEFLET_DROP_PATH "c:\\windows\\messages.dat"
#else
#define BRIEFLET_DROP_PATH "/var/tmp/messages.dat"
#endif
#endif

const std::string MessageFilePath = BRIEFLET_DROP_PATH;

Status WriteMessageFile(std::string_view sender, std::string_view recipient, std::string_view message)
{
    return WriteMessageFileTo(MessageFilePath, sender, recipient, message);
}

Status WriteMessageFileTo(const std::string& path, std::string_view sender, std::string_view recipient,
                          std::string_view message)
{
    return ReplaceFileInPlace(path, FormatMessageFile(sender, recipient, message));
}

Failure NoMemoryFor(std::string action, const std::string& path)
{
    return Failure{std::move(action), path, "There is not enough memory for this message"};
}

Result<PendingMessage> ReadPendingMessage(const std::string& path)
try {
    auto content = ReadSharedFile(path);
    if (!content)
        return std::unexpected(content.error());
    // No file, or a save that never finished, holds no message; the next save replaces it.
    if (!*content || IsUnfinishedSave(**content))
        return PendingMessage{};
    return PendingMessageIn(**content);
} catch (const std::bad_alloc&) {
    return std::unexpected(NoMemoryFor("read", path));
}

Result<DeleteOutcome> DeleteShownMessage(const PendingMessageView& shown, const std::string& path)
try {
    auto removed = RemoveSharedFileIf(path, [&shown](std::string_view content) {
        if (IsUnfinishedSave(content))
            return false;  // never shown
        return PendingMessageView(PendingMessageIn(content)) == shown;
    });
    if (!removed)
        return std::unexpected(removed.error());
    return *removed == SharedRemoval::Kept ? DeleteOutcome::KeptNewerMessage : DeleteOutcome::Deleted;
} catch (const std::bad_alloc&) {
    return std::unexpected(NoMemoryFor("delete", path));  // nothing removed
}
