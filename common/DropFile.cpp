#include "DropFile.h"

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
    return read(**file);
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

Result<DeleteOutcome> DeleteShownMessage(const PendingMessage& shown, const std::string& path)
{
    if (FileExists(path)) {
        PendingMessage now;
        auto from = LookupField("From", path);
        auto to = LookupField("To", path);
        auto message = ReadWholeMessage(path);
        for (auto* field : {&from, &to, &message}) {
            if (!*field)
                return std::unexpected(field->error());
        }
        now = {*from, *to, *message};
        if (now != shown)
            return DeleteOutcome::KeptNewerMessage;
    }
    if (auto removed = RemoveFile(path); !removed)
        return std::unexpected(removed.error());
    return DeleteOutcome::Deleted;
}
