// On Windows the window layer is part of the program itself: Win32 is always there, and loading
// it costs nothing at a silent start, so there is no module to load.
#include "WindowModuleLoader.h"

#include "Failure.h"
#include "Form1Windows.h"
#include "ServicesWindows.h"

void SetProgramName(const char* name)
{
    if (name != nullptr && *name != '\0')
        SetProgramTitle(name);
}

int RunReaderInWindowModule(const PendingMessage& message)
{
    return RunReaderWindow(message);
}

int ReportFailureInWindowModule(const Failure& failure)
{
    ReportFailure(nullptr, failure);
    return 1;
}
