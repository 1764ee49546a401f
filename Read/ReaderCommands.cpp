#include "ReaderCommands.h"

#include "DropFile.h"
#include "Prompts.h"
#include "TextCodec.h"

#include <filesystem>
#include <system_error>

Prompt SaveMessageText(std::string_view text, const std::string& path)
{
    if (FileExists(path))
        return {kFileAlreadyExistsPrompt, {}};
    std::string content(text);
    content += "\r\n";
    const Status written = WriteNewFile(path, EncodeFileText(content));
    if (written)
        return {kFileWrittenPrompt, kFileWrittenTitle};
    if (written.error().kind == FailureKind::AlreadyExists)
        return {kFileAlreadyExistsPrompt, {}};
    return {kSaveFailedPrompt, kSaveFailedTitle};
}

std::string FirstSaveFolder(std::initializer_list<std::string> folders)
{
    for (const std::string& folder : folders) {
        std::error_code error;
        const std::u8string name(folder.begin(), folder.end());
        if (!folder.empty() && std::filesystem::is_directory(std::filesystem::path(name), error))
            return folder;
    }
    return {};
}

int DeleteShownMessageStatus(const PendingMessageView& shown, Failure& failure)
{
    const auto deleted = DeleteShownMessage(shown, MessageFilePath);
    if (deleted)
        return 0;
    failure = deleted.error();
    return 1;
}
