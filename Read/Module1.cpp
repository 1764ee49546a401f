#include "Module1.h"

#include "DropFile.h"
#include "WindowModuleLoader.h"

#include <cstdint>
#include <optional>

namespace {

// A drop file larger than this, when its start cannot tell, takes long enough to read that the
// window module is loaded meanwhile. A smaller one (every message typed) is read first, and
// nothing of the window is loaded unless a message is waiting.
constexpr std::uint64_t kPreloadAbove = 1024 * 1024;

// The end when nothing is waiting: silent at login; from a menu, the person who clicked is told.
int NothingWaiting(Start from)
{
    return from == Start::FromMenu ? TellNothingWaitingInWindowModule() : 0;
}

} // namespace

int Main(Start from)
{
    const std::optional<std::uint64_t> size = FileSize(MessageFilePath);
    if (!size)
        return NothingWaiting(from);
    auto file = PendingMessageRead::Open(MessageFilePath);
    if (!file)
        return ReportFailureInWindowModule(file.error());
    if (!*file)
        return NothingWaiting(from);

    // A long message's window opens with what the start of the file tells, and reads the rest
    // once it is up; the file stays locked in between, so the start and the whole are one message.
    if constexpr (kWindowOpensWithStart) {
        if (*size > kFirstPartBytes) {
            auto start = (*file)->Start();
            if (!start)
                return ReportFailureInWindowModule(start.error());
            if (*start)
                return RunReaderInWindowModule(**start, **file);
        }
    }

    const WindowModulePreload preload(*size > kPreloadAbove);
    // The whole text, not just the "message=" line: the window shows every line of it. One read
    // gives the three texts and the decision, so what is shown is one message whole.
    auto message = (*file)->Whole();
    if (!message)
        return ReportFailureInWindowModule(message.error());
    if (!IsMessageWaiting(message->Message))
        return NothingWaiting(from);

    return RunReaderInWindowModule(*message);
}
