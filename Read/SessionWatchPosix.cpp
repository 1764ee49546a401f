// The watch mode on Linux: every check is the ordinary start, run as a process of its own (the
// program without arguments), so the watcher itself never loads a window library and stays
// small; the buses are watched by a module loaded only here (WatchModulePosix.cpp).
#include "SessionWatch.h"

#include "ModulePosix.h"
#include "WatchModulePosix.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Watcher {
    // The program as it was found at the start, so that after an upgrade a check runs the
    // program installed then, with its own window module.
    std::string program;
    sigset_t checkSignals{};  // the mask and the dispositions a check starts with
    pid_t first = -1;         // the login check, whose status is the watch's when nothing is watched
    int firstStatus = 0;
};

int ExitStatus(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
}

pid_t StartCheck(const Watcher& watcher)
{
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0)
        return -1;
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &watcher.checkSignals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string name = "brieflet";
    char* argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, watcher.program.c_str(), nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "brieflet: cannot start %s: %s\n", watcher.program.c_str(), std::strerror(error));
        return -1;
    }
    return pid;
}

void CameBack(void* context)
{
    StartCheck(*static_cast<Watcher*>(context));
}

void ChecksEnded(void* context)
{
    auto& watcher = *static_cast<Watcher*>(context);
    int status = 0;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid == watcher.first) {
            watcher.firstStatus = ExitStatus(status);
            watcher.first = -1;
        }
    }
}

} // namespace

int WatchSession()
{
    Watcher watcher;
    watcher.program = ProgramPath();
    if (watcher.program.empty())
        watcher.program = "/proc/self/exe";
    sigemptyset(&watcher.checkSignals);
    for (const int signal : {SIGCHLD, SIGTERM, SIGHUP, SIGINT})
        sigaddset(&watcher.checkSignals, signal);
    // Blocked before the first check starts, so that its end is read from the signalfd however
    // soon it comes; a check starts with none of them blocked.
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &watcher.checkSignals, &before);
    const int signals = ::signalfd(-1, &watcher.checkSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    watcher.first = StartCheck(watcher);
    if (watcher.first < 0)
        watcher.firstStatus = 1;
    int watched = -1;
    if (signals >= 0) {
        const BriefletWatchHooks hooks{CameBack, ChecksEnded, &watcher, signals};
        if (auto watch = reinterpret_cast<BriefletWatchSessionFn>(
                LoadModuleSymbol(BRIEFLET_WATCH_MODULE_RELATIVE_PATH, BRIEFLET_WATCH_SESSION, "brieflet")))
            watched = watch(&hooks);
    }
    if (watched == 0)
        return 0;
    // Nothing to watch: the login check alone, as the ordinary start, and its status.
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    int status = 0;
    if (watcher.first > 0) {
        while (::waitpid(watcher.first, &status, 0) < 0 && errno == EINTR) {
        }
        watcher.firstStatus = ExitStatus(status);
    }
    return watcher.firstStatus;
}
