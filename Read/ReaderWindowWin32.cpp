// The seam on Windows. The window layer is part of the program itself, its system DLLs
// delay-loaded (cmake/WindowsPrograms.cmake), so a silent start loads none of them; there is no
// module to load, and these call the reader window and the error report directly.
#include "ReaderWindow.h"

#include "Failure.h"
#include "Form1Win32.h"
#include "Prompts.h"
#include "ServicesWin32.h"

#include <cstdio>
#include <string>

namespace {

std::string programName = kReaderTitle;

} // namespace

void SetProgramName(const char* argv0)
{
    if (argv0 != nullptr && *argv0 != '\0')
        programName = argv0;
}

int ShowReaderWindow(const PendingMessage& message)
{
    return RunReaderWindow(message);
}

int ShowFailureReport(const Failure& failure)
{
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), Describe(failure).c_str());
    ReportFailure(nullptr, failure);
    return 1;
}

int ShowNothingWaiting()
{
    ShowMessageBox(nullptr, kNothingWaitingPrompt);
    return 0;
}
