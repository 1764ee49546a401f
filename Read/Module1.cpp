#include "Module1.h"

#include "DropFile.h"
#include "WindowModuleLoader.h"

int Main()
{
    if (!FileExists(MessageFilePath))
        return 0;

    // The whole text, not just the "message=" line: the window shows every line of it.
    auto message = ReadPendingMessage(MessageFilePath);
    if (!message)
        return ReportFailureInWindowModule(message.error());
    // A fresh read decides, so a file emptied meanwhile ends the start silently.
    auto decision = ReadWholeMessage(MessageFilePath);
    if (!decision)
        return ReportFailureInWindowModule(decision.error());
    if (!IsMessageWaiting(*decision))
        return 0;

    return RunReaderInWindowModule(*message);
}
