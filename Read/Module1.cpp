#include "Module1.h"

#include "DropFile.h"
#include "ReaderWindow.h"

#include <cstdint>
#include <optional>

namespace {

// A drop file larger than this takes long enough to read that the window module is loaded
// meanwhile. A smaller one (every message typed) is read first, and nothing of the window is
// loaded unless a message is waiting.
constexpr std::uint64_t kPreloadAbove = 1024 * 1024;

// The end when nothing is waiting: silent at login; from a menu, the person who clicked is told.
int NothingWaiting(Start from)
{
    return from == Start::FromMenu ? ShowNothingWaiting() : 0;
}

} // namespace

int Main(Start from)
{
    const std::optional<std::uint64_t> size = FileSize(MessageFilePath);
    if (!size)
        return NothingWaiting(from);
    const WindowModulePreload preload(*size > kPreloadAbove);
    // The whole text, not just the "message=" line: the window shows every line of it. One read
    // gives the three texts and the decision, so what is shown is one message whole.
    auto message = ReadPendingMessage(MessageFilePath);
    if (!message)
        return ShowFailureReport(message.error());
    if (!IsMessageWaiting(message->Message))
        return NothingWaiting(from);
    return ShowReaderWindow(*message);
}
