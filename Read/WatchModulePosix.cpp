// The watch mode's bus module: sleeps on logind's view of this session (the system bus) and on
// the screen savers (the session bus), and tells the program each time the person comes back.
// Loaded only by the watch mode, so the ordinary start never loads libsystemd.
#include "WatchModulePosix.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <ctime>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

constexpr char kLogin[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kManager[] = "org.freedesktop.login1.Manager";
constexpr char kSession[] = "org.freedesktop.login1.Session";

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;

struct Watch {
    const BriefletWatchHooks* hooks = nullptr;
    sd_bus* system = nullptr;
    std::string session;  // the session's object path
    // The person is at the session while it is active and not locked; coming back is the change
    // from anything else to that.
    bool locked = false;
    bool active = true;
    bool ended = false;
};

bool Present(const Watch& watch)
{
    return watch.active && !watch.locked;
}

bool BoolProperty(Watch& watch, const char* name, bool fallback)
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
bool Closing(Watch& watch)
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
    auto& watch = *static_cast<Watch*>(userdata);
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
        watch.hooks->cameBack(watch.hooks->context);
    return 0;
}

// SessionRemoved of the manager: (s id, o path).
int OnSessionRemoved(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& watch = *static_cast<Watch*>(userdata);
    const char* id = nullptr;
    const char* path = nullptr;
    if (sd_bus_message_read(m, "so", &id, &path) >= 0 && watch.session == path)
        watch.ended = true;
    return 0;
}

// ActiveChanged(b) of either screen saver: false is its end.
int OnScreenSaver(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& watch = *static_cast<Watch*>(userdata);
    int active = 1;
    if (sd_bus_message_read(m, "b", &active) >= 0 && !active)
        watch.hooks->cameBack(watch.hooks->context);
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

} // namespace

extern "C" __attribute__((visibility("default"))) int BriefletWatchSession(const BriefletWatchHooks* hooks)
{
    Watch watch;
    watch.hooks = hooks;
    sd_bus* opened = nullptr;
    if (sd_bus_open_system(&opened) < 0)
        return -1;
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
    if (watch.session.empty())
        return -1;
    if (sd_bus_match_signal(watch.system, nullptr, kLogin, watch.session.c_str(), "org.freedesktop.DBus.Properties",
                            "PropertiesChanged", OnSessionChanged, &watch) < 0
        || sd_bus_match_signal(watch.system, nullptr, kLogin, kLoginPath, kManager, "SessionRemoved",
                               OnSessionRemoved, &watch) < 0)
        return -1;
    watch.locked = BoolProperty(watch, "LockedHint", false);
    watch.active = BoolProperty(watch, "Active", true);

    while (!watch.ended) {
        if (!Process(watch.system) || (session && !Process(session.get())) || watch.ended)
            break;
        pollfd fds[3] = {{hooks->signals, POLLIN, 0},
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
            while (::read(hooks->signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo == SIGCHLD)
                    hooks->checksEnded(hooks->context);
                else
                    watch.ended = true;
            }
        }
    }
    return 0;
}
