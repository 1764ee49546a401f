// The core's own calls on the real drop file, one per run, for tests that act as several accounts
// in a private /var/tmp:
//   drop_file_tool save FROM TO MESSAGE     WriteMessageFile, as the composer's save
//   drop_file_tool show                     the reader's start: prints FROM|TO|MESSAGE, or nothing
//   drop_file_tool delete FROM TO MESSAGE   DeleteShownMessage: prints "deleted" or "kept"
// A failure is printed as the sentence the error report shows, with exit status 1.
#include "DropFile.h"

#include <cstdio>
#include <string>

namespace {

int Fail(const Failure& failure)
{
    std::printf("%s\n", Describe(failure).c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "save" && argc == 5) {
        const Status written = WriteMessageFile(argv[2], argv[3], argv[4]);
        return written ? 0 : Fail(written.error());
    }
    if (command == "show" && argc == 2) {
        if (!FileExists(MessageFilePath))
            return 0;
        const auto message = ReadPendingMessage(MessageFilePath);
        if (!message)
            return Fail(message.error());
        if (IsMessageWaiting(message->Message))
            std::printf("%s|%s|%s\n", message->From.c_str(), message->To.c_str(), message->Message.c_str());
        return 0;
    }
    if (command == "delete" && argc == 5) {
        const auto deleted = DeleteShownMessage({argv[2], argv[3], argv[4]}, MessageFilePath);
        if (!deleted)
            return Fail(deleted.error());
        std::printf("%s\n", *deleted == DeleteOutcome::Deleted ? "deleted" : "kept");
        return 0;
    }
    std::fprintf(stderr, "usage: %s save FROM TO MESSAGE | show | delete FROM TO MESSAGE\n", argv[0]);
    return 2;
}
