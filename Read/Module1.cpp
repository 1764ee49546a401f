#include "Module1.h"

#include "DropFile.h"
#include "ReaderWindow.h"

namespace {

// The end when nothing is waiting: silent at login; from a menu, the person who clicked is told.
int NothingWaiting(Start from)
{
    return from == Start::FromMenu ? ShowNothingWaiting() : 0;
}

} // namespace

int Main(Start from)
{
    // Most starts find no drop file: they end here, after one look at the path.
    if (!FileExists(MessageFilePath))
        return NothingWaiting(from);
    // The whole text, not just the "message=" line: the window shows every line of it. One read
    // gives the three texts and the decision, so what is shown is one message whole.
    auto message = ReadPendingMessage(MessageFilePath);
    if (!message)
        return ShowFailureReport(message.error());
    if (!IsMessageWaiting(message->Message))
        return NothingWaiting(from);
    return ShowReaderWindow(*message);
}
