#include "Module1.h"

#include "DropFile.h"
#include "WindowLoader.h"

int Main()
{
    if (!FileExists(MessageFilePath))
        return 0;

    auto from = LookupField("From", MessageFilePath);
    if (!from)
        return ReportFailure(from.error());
    auto to = LookupField("To", MessageFilePath);
    if (!to)
        return ReportFailure(to.error());
    // The whole text, not just the "message=" line, so no line is lost when it is deleted.
    auto message = ReadWholeMessage(MessageFilePath);
    if (!message)
        return ReportFailure(message.error());
    // A fresh read decides, so a file emptied meanwhile ends the start silently.
    auto decision = ReadWholeMessage(MessageFilePath);
    if (!decision)
        return ReportFailure(decision.error());
    if (!IsMessageWaiting(*decision))
        return 0;

    return PresentMessage({*from, *to, *message});
}
