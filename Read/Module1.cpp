#include "Module1.h"

#include "DropFile.h"
#include "WindowModuleLoader.h"

int Main()
{
    if (!FileExists(MessageFilePath))
        return 0;
    // The whole text, not just the "message=" line: the window shows every line of it. One read
    // gives the three texts and the decision, so what is shown is one message whole.
    auto message = ReadPendingMessage(MessageFilePath);
    if (!message)
        return ReportFailureInWindowModule(message.error());
    if (!IsMessageWaiting(message->Message))
        return 0;
    return RunReaderInWindowModule(*message);
}
