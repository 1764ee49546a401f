/* The reference for the watcher's idle cost: a C program that only waits, through sd-bus, on
 * the signals the watch mode waits on (this session's logind properties and removal, the screen
 * savers' ActiveChanged) and ends on SIGTERM. It does nothing when they come. */
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

static int ignore(sd_bus_message* m, void* userdata, sd_bus_error* error)
{
    (void)m, (void)userdata, (void)error;
    return 0;
}

int main(void)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, NULL);
    const int signals = signalfd(-1, &set, SFD_CLOEXEC);
    sd_bus* system = NULL;
    sd_bus* session = NULL;
    sd_bus_message* reply = NULL;
    const char* path = NULL;
    const char* id = getenv("XDG_SESSION_ID");
    if (sd_bus_open_system(&system) < 0 || sd_bus_open_user(&session) < 0 || id == NULL
        || sd_bus_call_method(system, "org.freedesktop.login1", "/org/freedesktop/login1",
                              "org.freedesktop.login1.Manager", "GetSession", NULL, &reply, "s", id) < 0
        || sd_bus_message_read(reply, "o", &path) < 0)
        return 1;
    sd_bus_match_signal(system, NULL, "org.freedesktop.login1", path, "org.freedesktop.DBus.Properties",
                        "PropertiesChanged", ignore, NULL);
    sd_bus_match_signal(system, NULL, "org.freedesktop.login1", "/org/freedesktop/login1",
                        "org.freedesktop.login1.Manager", "SessionRemoved", ignore, NULL);
    sd_bus_match_signal(session, NULL, NULL, NULL, "org.freedesktop.ScreenSaver", "ActiveChanged", ignore, NULL);
    sd_bus_match_signal(session, NULL, NULL, NULL, "org.gnome.ScreenSaver", "ActiveChanged", ignore, NULL);
    for (;;) {
        while (sd_bus_process(system, NULL) > 0) {
        }
        while (sd_bus_process(session, NULL) > 0) {
        }
        struct pollfd fds[3] = {{signals, POLLIN, 0},
                                {sd_bus_get_fd(system), (short)sd_bus_get_events(system), 0},
                                {sd_bus_get_fd(session), (short)sd_bus_get_events(session), 0}};
        if (poll(fds, 3, -1) < 0 || fds[0].revents)
            return 0;
    }
}
