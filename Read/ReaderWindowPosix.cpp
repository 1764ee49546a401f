#include "ReaderWindow.h"

#include "DropText.h"
#include "Failure.h"
#include "ModulePosix.h"
#include "WindowModuleQt.h"

#include <cstdio>
#include <string>

namespace {

const char* programName = "brieflet";

BriefletText Text(const std::string& text)
{
    return {text.data(), text.size()};
}

void* LoadSymbol(const char* name)
{
    return LoadModuleSymbol(BRIEFLET_MODULE_RELATIVE_PATH, name, programName);
}

} // namespace

void SetProgramName(const char* argv0)
{
    if (argv0 != nullptr && *argv0 != '\0')
        programName = argv0;
}

int ShowReaderWindow(const PendingMessage& message)
{
    auto run = reinterpret_cast<BriefletRunReaderFn>(LoadSymbol(BRIEFLET_RUN_READER));
    if (run == nullptr)
        return 1;
    const BriefletMessage shown{Text(message.From), Text(message.To), Text(message.Message)};
    return run(programName, &shown);
}

int ShowFailureReport(const Failure& failure)
{
    std::fprintf(stderr, "%s: %s\n", programName, Describe(failure).c_str());
    auto report = reinterpret_cast<BriefletReportFailureFn>(LoadSymbol(BRIEFLET_REPORT_FAILURE));
    if (report == nullptr)
        return 1;
    const BriefletFailure shown{failure.action.c_str(), failure.path.c_str(), failure.reason.c_str()};
    return report(programName, &shown);
}

int ShowNothingWaiting()
{
    auto tell = reinterpret_cast<BriefletTellNothingWaitingFn>(LoadSymbol(BRIEFLET_TELL_NOTHING_WAITING));
    if (tell == nullptr)
        return 1;
    return tell(programName);
}
