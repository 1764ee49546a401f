// The watch mode's module: each check is the ordinary start, run as a process of its own (the
// program without arguments), so the watcher never loads a window library and stays small; in
// between it sleeps on logind's view of this session (the system bus) and on the screen savers
// (the session bus). Loaded only by the watch mode, so the ordinary start never loads libsystemd.
#include "WatchModulePosix.h"

#include "RuntimeLockPosix.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <ctime>
#include <cstdio>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char kLogin[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kManager[] = "org.freedesktop.login1.Manager";
constexpr char kSession[] = "org.freedesktop.login1.Session";

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;

// The checks: the ordinary start, each a process of its own.
struct Checks {
    // The program as it was found at the start, so that after an upgrade a check runs the
    // program installed then, with its own window module.
    std::string program;
    sigset_t signals{};  // blocked here; a check starts with them unblocked and at their defaults
    pid_t first = -1;    // the login check, whose status is the watch's when nothing is watched
    int firstStatus = 0;
};

int ExitStatus(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
}

pid_t StartCheck(const Checks& checks)
{
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0)
        return -1;
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &checks.signals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string name = "brieflet";
    char* argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, checks.program.c_str(), nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "brieflet: cannot start %s: %s\n", checks.program.c_str(), std::strerror(error));
        return -1;
    }
    return pid;
}

// Collects the checks that have ended.
void Reap(Checks& checks)
{
    int status = 0;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid == checks.first) {
            checks.firstStatus = ExitStatus(status);
            checks.first = -1;
        }
    }
}

struct Watcher {
    Checks* checks = nullptr;
    sd_bus* system = nullptr;
    std::string session;  // the session's object path
    // The person is at the session while it is active and not locked; coming back is the change
    // from anything else to that.
    bool locked = false;
    bool active = true;
    bool ended = false;
};

bool Present(const Watcher& watch)
{
    return watch.active && !watch.locked;
}

bool BoolProperty(Watcher& watch, const char* name, bool fallback)
{
    int value = fallback;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (sd_bus_get_property_trivial(watch.system, kLogin, watch.session.c_str(), kSession, name, &error, 'b',
                                    &value) < 0)
        value = fallback;
    sd_bus_error_free(&error);
    return value != 0;
}

// A session that is logging out stays "closing" while any of its processes lives, this one
// included: the watch ends there rather than keep it.
bool Closing(Watcher& watch)
{
    char* state = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_get_property_string(watch.system, kLogin, watch.session.c_str(), kSession, "State",
                                             &error, &state);
    sd_bus_error_free(&error);
    const bool closing = r >= 0 && std::strcmp(state, "closing") == 0;
    std::free(state);
    return closing;
}

// PropertiesChanged of the session: (s interface, a{sv} changed, as invalidated).
int OnSessionChanged(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& watch = *static_cast<Watcher*>(userdata);
    const char* interface = nullptr;
    if (sd_bus_message_read(m, "s", &interface) < 0 || std::strcmp(interface, kSession) != 0)
        return 0;
    const bool wasPresent = Present(watch);
    bool seen = false;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
        return 0;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* name = nullptr;
        if (sd_bus_message_read(m, "s", &name) < 0)
            return 0;
        bool* property = std::strcmp(name, "LockedHint") == 0 ? &watch.locked
                         : std::strcmp(name, "Active") == 0   ? &watch.active
                                                              : nullptr;
        int value = 0;
        if (property != nullptr && sd_bus_message_read(m, "v", "b", &value) >= 0) {
            *property = value != 0;
            seen = true;
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return 0;
        }
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    char** invalidated = nullptr;
    if (sd_bus_message_read_strv(m, &invalidated) >= 0 && invalidated != nullptr) {
        for (char** name = invalidated; *name != nullptr; ++name) {
            if (std::strcmp(*name, "LockedHint") == 0)
                watch.locked = BoolProperty(watch, "LockedHint", watch.locked), seen = true;
            else if (std::strcmp(*name, "Active") == 0)
                watch.active = BoolProperty(watch, "Active", watch.active), seen = true;
            std::free(*name);
        }
        std::free(invalidated);
    }
    if (!seen)
        return 0;
    if (!watch.active && Closing(watch))
        watch.ended = true;
    else if (!wasPresent && Present(watch))
        StartCheck(*watch.checks);
    return 0;
}

// SessionRemoved of the manager: (s id, o path).
int OnSessionRemoved(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& watch = *static_cast<Watcher*>(userdata);
    const char* id = nullptr;
    const char* path = nullptr;
    if (sd_bus_message_read(m, "so", &id, &path) >= 0 && watch.session == path)
        watch.ended = true;
    return 0;
}

// ActiveChanged(b) of either screen saver: false is its end.
int OnScreenSaver(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& watch = *static_cast<Watcher*>(userdata);
    int active = 1;
    if (sd_bus_message_read(m, "b", &active) >= 0 && !active)
        StartCheck(*watch.checks);
    return 0;
}

// This session's object path: the session named by XDG_SESSION_ID, else the one this process
// belongs to; empty when logind knows neither.
std::string FindSession(sd_bus* bus)
{
    const auto call = [bus](const char* method, const char* types, auto... arguments) -> std::string {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        std::string path;
        const char* found = nullptr;
        if (sd_bus_call_method(bus, kLogin, kLoginPath, kManager, method, &error, &reply, types, arguments...) >= 0
            && sd_bus_message_read(reply, "o", &found) >= 0)
            path = found;
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        return path;
    };
    std::string path;
    if (const char* id = std::getenv("XDG_SESSION_ID"); id != nullptr && *id != '\0')
        path = call("GetSession", "s", id);
    if (path.empty())
        path = call("GetSessionByPID", "u", static_cast<uint32_t>(::getpid()));
    return path;
}

// The bus's wait as a poll timeout in milliseconds: -1 while it waits for nothing.
int PollTimeout(sd_bus* bus)
{
    uint64_t until = 0;
    if (bus == nullptr || sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX)
        return -1;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
    return until <= nowUs ? 0 : static_cast<int>(std::min<uint64_t>((until - nowUs + 999) / 1000, 60000));
}

// Runs what the bus has read; false once the bus is gone.
bool Process(sd_bus* bus)
{
    int r;
    while ((r = sd_bus_process(bus, nullptr)) > 0) {
    }
    return r >= 0;
}

// One watcher per session: the first holds a lock named after the session's object path in
// XDG_RUNTIME_DIR for as long as it runs (a descriptor the checks do not inherit). Gives whether
// this process is that watcher; without XDG_RUNTIME_DIR it watches without the lock.
bool FirstWatcherOf(const std::string& session)
{
    const std::string path = RuntimeFilePath("brieflet-watch-" + session.substr(session.rfind('/') + 1) + ".lock");
    const int lock = path.empty() ? -1 : OpenLockFile(path);
    if (lock < 0)
        return true;
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0)
        return true; // held until the process ends
    const bool taken = errno == EWOULDBLOCK;
    ::close(lock);
    return !taken;
}

// Sleeps on the buses until the session ends; false at once when there is nothing to watch.
bool Watch(Checks& checks, int signals)
{
    Watcher watch;
    watch.checks = &checks;
    sd_bus* opened = nullptr;
    if (sd_bus_open_system(&opened) < 0)
        return false;
    const Bus system(opened);
    watch.system = system.get();

    // The screen savers first: once the session's state is read below, every way back is heard.
    opened = nullptr;
    Bus session;
    if (sd_bus_open_user(&opened) >= 0) {
        session.reset(opened);
        for (const char* saver : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"}) {
            if (sd_bus_match_signal(session.get(), nullptr, nullptr, nullptr, saver, "ActiveChanged", OnScreenSaver,
                                    &watch) < 0) {
                session.reset();
                break;
            }
        }
    }

    watch.session = FindSession(watch.system);
    if (watch.session.empty() || !FirstWatcherOf(watch.session))
        return false;
    if (sd_bus_match_signal(watch.system, nullptr, kLogin, watch.session.c_str(), "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", OnSessionChanged, &watch) < 0
        || sd_bus_match_signal(watch.system, nullptr, kLogin, kLoginPath, kManager, "SessionRemoved",
                               OnSessionRemoved, &watch) < 0)
        return false;
    watch.locked = BoolProperty(watch, "LockedHint", false);
    watch.active = BoolProperty(watch, "Active", true);

    while (!watch.ended) {
        if (!Process(watch.system) || (session && !Process(session.get())) || watch.ended)
            break;
        pollfd fds[3] = {{signals, POLLIN, 0},
                         {sd_bus_get_fd(watch.system), static_cast<short>(sd_bus_get_events(watch.system)), 0},
                         {-1, 0, 0}};
        if (session)
            fds[2] = {sd_bus_get_fd(session.get()), static_cast<short>(sd_bus_get_events(session.get())), 0};
        const int systemWait = PollTimeout(watch.system);
        const int sessionWait = PollTimeout(session.get());
        const int wait = systemWait < 0 ? sessionWait : sessionWait < 0 ? systemWait : std::min(systemWait, sessionWait);
        if (::poll(fds, 3, wait) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo == SIGCHLD)
                    Reap(checks);
                else
                    watch.ended = true;
            }
        }
    }
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int BriefletWatchSession(const char* program)
{
    Checks checks;
    checks.program = program;
    sigemptyset(&checks.signals);
    for (const int signal : {SIGCHLD, SIGTERM, SIGHUP, SIGINT})
        sigaddset(&checks.signals, signal);
    // Blocked before the first check starts, so that its end is read from the signalfd however
    // soon it comes.
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &checks.signals, &before);
    const int signals = ::signalfd(-1, &checks.signals, SFD_CLOEXEC | SFD_NONBLOCK);
    checks.first = StartCheck(checks);
    if (checks.first < 0)
        checks.firstStatus = 1;
    if (signals >= 0 && Watch(checks, signals))
        return 0;
    // Nothing to watch: the login check alone, as the ordinary start, and its status.
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (checks.first > 0) {
        int status = 0;
        while (::waitpid(checks.first, &status, 0) < 0 && errno == EINTR) {
        }
        checks.firstStatus = ExitStatus(status);
    }
    return checks.firstStatus;
}
