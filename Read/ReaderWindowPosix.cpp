#include "ReaderWindow.h"

#include "DropText.h"
#include "Failure.h"
#include "WindowModuleQt.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

const char* programName = "brieflet";

// The module sits at a fixed place relative to the program, in the build tree as when installed.
// Without the program's own path the module is not looked for at all: a relative path would
// load whatever the current folder holds there.
std::string ModulePath()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof self || self[0] != '/')
        return {};
    std::string dir(self, static_cast<size_t>(n));
    dir.erase(dir.find_last_of('/') + 1);
    return dir + BRIEFLET_MODULE_RELATIVE_PATH;
}

BriefletText Text(const std::string& text)
{
    return {text.data(), text.size()};
}

void* LoadSymbol(const char* name)
{
    const std::string path = ModulePath();
    if (path.empty()) {
        std::fprintf(stderr, "%s: cannot find the window module: the program's own path is unknown\n", programName);
        return nullptr;
    }
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s: cannot load the window module: %s\n", programName, ::dlerror());
        return nullptr;
    }
    void* symbol = ::dlsym(module, name);
    if (symbol == nullptr)
        std::fprintf(stderr, "%s: the window module lacks %s\n", programName, name);
    return symbol;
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
