// The watch mode on Linux, in the program: everything of it sits in the watch module, loaded
// here only, so the ordinary start neither loads its bus library nor carries its code.
#include "SessionWatch.h"

#include "Module1.h"
#include "ModulePosix.h"
#include "WatchModulePosix.h"

#include <string>

int WatchSession()
{
    const auto watch = reinterpret_cast<BriefletWatchSessionFn>(
        LoadModuleSymbol(BRIEFLET_WATCH_MODULE_RELATIVE_PATH, BRIEFLET_WATCH_SESSION, "brieflet"));
    const std::string program = ProgramPath();
    // Without the module, or without the program's own path to start the checks by: the login
    // check alone, here.
    if (watch == nullptr || program.empty())
        return Main(Start::Login);
    return watch(program.c_str());
}
