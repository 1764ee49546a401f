// The seam on Windows. The window layer is part of the program itself, its system DLLs
// delay-loaded (Read/CMakeLists.txt), so a silent start loads none of them; there is no module
// to load, and these call the reader window and the error report directly.
#include "WindowModuleLoader.h"

#include "Failure.h"
#include "Form1Windows.h"
#include "ServicesWindows.h"
#include "WindowModule.h"

#include <cstdio>
#include <string>

namespace {

std::string programName = "Brieflet";

} // namespace

WindowModulePreload::WindowModulePreload(bool) {}

WindowModulePreload::~WindowModulePreload() = default;

void SetProgramName(const char* argv0)
{
    if (argv0 != nullptr && *argv0 != '\0')
        programName = argv0;
}

int RunReaderInWindowModule(const PendingMessage& message)
{
    return RunReaderWindow(message);
}

int ReportFailureInWindowModule(const Failure& failure)
{
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), Describe(failure).c_str());
    ReportFailure(nullptr, failure);
    return 1;
}

int TellNothingWaitingInWindowModule()
{
    ShowMessageBox(nullptr, kNothingWaiting);
    return 0;
}
