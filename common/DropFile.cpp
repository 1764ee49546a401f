#include "DropFile.h"

#include <utility>

#ifndef BRIEFLET_DROP_PATH
#ifdef _WIN32
#define BRIEFLET_DROP_PATH "c:\\windows\\messages.dat"
#else
#define BRIEFLET_DROP_PATH "/var/tmp/messages.dat"
#endif
#endif

const std::string MessageFilePath = BRIEFLET_DROP_PATH;

namespace {

// Runs `read` over the file's bytes; a missing file reads as no bytes and is never opened.
template <class Read>
Result<std::string> ReadFile(const std::string& path, Read read)
{
    if (!FileExists(path))
        return std::string();
    auto file = FileSource::Open(path);
    if (!file)
        return std::unexpected(file.error());
    auto result = read(**file);
    if (!result && result.error().path.empty())
        result.error().path = path;
    return result;
}

} // namespace

Status WriteMessageFile(std::string_view sender, std::string_view recipient, std::string_view message)
{
    return WriteMessageFileTo(MessageFilePath, sender, recipient, message);
}

Status WriteMessageFileTo(const std::string& path, std::string_view sender, std::string_view recipient,
                          std::string_view message)
{
    return ReplaceFileInPlace(path, FormatMessageFile(sender, recipient, message));
}

Result<std::string> LookupField(std::string_view key, const std::string& path)
{
    return ReadFile(path, [key](ByteSource& source) { return LookupFieldIn(key, source); });
}

Result<std::string> ReadWholeMessage(const std::string& path)
{
    return ReadFile(path, [](ByteSource& source) { return ReadWholeMessageIn(source); });
}

Result<PendingMessage> ReadPendingMessage(const std::string& path)
{
    auto file = PendingMessageRead::Open(path);
    if (!file)
        return std::unexpected(file.error());
    if (!*file)
        return PendingMessage{};
    return (*file)->Whole();
}

Result<std::optional<PendingMessageRead>> PendingMessageRead::Open(const std::string& path)
{
    auto file = OpenSharedFileRead(path);
    if (!file)
        return std::unexpected(file.error());
    if (!*file)
        return std::optional<PendingMessageRead>();
    return std::optional<PendingMessageRead>(PendingMessageRead(std::move(**file), path));
}

Result<std::optional<PendingMessage>> PendingMessageRead::Start()
{
    if (file_.Size() > kLargestDropFile)
        return std::optional<PendingMessage>();
    auto first = file_.First(kFirstPartBytes);
    if (!first)
        return std::unexpected(first.error());
    if (IsUnfinishedSave(*first))
        return std::optional<PendingMessage>();  // the whole tells: no message
    return PendingMessageStartIn(*first);
}

Result<PendingMessage> PendingMessageRead::Whole()
{
    auto content = file_.Whole();
    if (!content)
        return std::unexpected(content.error());
    // A save that never finished holds no message; the next save replaces it.
    if (IsUnfinishedSave(*content))
        return PendingMessage{};
    // A long message is made in the buffer the file was read into.
    auto message = PendingMessageInPlace(std::move(*content));
    if (!message && message.error().path.empty())
        message.error().path = path_;
    return message;
}

Result<DeleteOutcome> DeleteShownMessage(const PendingMessageView& shown, const std::string& path)
{
    auto removed = RemoveSharedFileIf(path, [&shown](std::string_view content) {
        if (IsUnfinishedSave(content))
            return false;  // never shown
        auto now = PendingMessageIn(content);
        return now && PendingMessageView(*now) == shown;
    });
    if (!removed)
        return std::unexpected(removed.error());
    return *removed == SharedRemoval::Kept ? DeleteOutcome::KeptNewerMessage : DeleteOutcome::Deleted;
}
