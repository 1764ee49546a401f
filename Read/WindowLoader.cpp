/*
 * Finds the window module relative to the running program, loads it and calls one of its entry
 * points by name. Both public calls go through LoadSymbol, which reports a failed load or lookup
 * on standard error and gives null; the caller then returns 1. SetProgramName has to come first
 * for its name to appear in those messages.
 */
#include "WindowLoader.h"

#include "DropText.h"
#include "Failure.h"
#include "WindowModule.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

const char* programName = "brieflet";

std::string ModulePath()
{
    char self[4096];
    // readlink adds no terminating NUL, so the text is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(".");
    dir.erase(dir.find_last_of('/') + 1);
    return dir + BRIEFLET_MODULE_RELATIVE_PATH;
}

void* LoadSymbol(const char* name)
{
    const std::string path = ModulePath();
    // RTLD_NOW makes an unresolved symbol fail here, not in a later call. The handle is never
    // closed, so the returned address stays valid.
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

int PresentMessage(const PendingMessage& message)
{
    auto run = reinterpret_cast<BriefletRunReaderFn>(LoadSymbol(BRIEFLET_RUN_READER));
    if (run == nullptr)
        return 1;
    const BriefletMessage shown{message.From.c_str(), message.To.c_str(), message.Message.c_str()};
    return run(programName, &shown);
}

int ReportFailure(const Failure& failure)
{
    // Printed before the module is loaded, so the failure is told even when no window can be
    // shown.
    std::fprintf(stderr, "%s: could not %s %s: %s\n", programName, failure.action.c_str(), failure.path.c_str(),
                 failure.reason.c_str());
    auto report = reinterpret_cast<BriefletReportFailureFn>(LoadSymbol(BRIEFLET_REPORT_FAILURE));
    if (report == nullptr)
        return 1;
    const BriefletFailure shown{failure.action.c_str(), failure.path.c_str(), failure.reason.c_str()};
    return report(programName, &shown);
}
