/* Starts a program and prints the microseconds from its launch until a top-level window with the
 * given title is mapped on the display, then kills it. The clock starts once this process is
 * connected and listening on the root window, just before the fork, so neither the connection
 * nor any polling interval is counted: the map is seen as the server's MapNotify event.
 *   bench_time_to_window TITLE PROGRAM [ARGUMENT...]
 * Exit status 0 with the figure on standard output; 1 when the program ends, or 20 seconds pass,
 * without such a window. Without a window manager top-level windows are children of the root
 * window, and a mapped one is viewable. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const long timeoutMicroseconds = 20L * 1000 * 1000;

static long NowMicroseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000L + now.tv_nsec / 1000;
}

/* The window's title as its client set it: _NET_WM_NAME if present, WM_NAME otherwise. */
static int HasTitle(Display* display, Window window, const char* title)
{
    const Atom names[] = {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* value = NULL;
        if (XGetWindowProperty(display, window, names[i], 0, 1024, False, AnyPropertyType, &type, &format,
                               &count, &after, &value) != Success)
            continue;
        const int found = value != NULL && format == 8;
        const int same = found && count == strlen(title) && memcmp(value, title, count) == 0;
        if (value != NULL)
            XFree(value);
        if (found)
            return same;
    }
    return 0;
}

/* A window that died between its event and the query only fails the query. */
static int IgnoreError(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
}

/* The whole process group, so that a wrapper's program ends with it. */
static void EndChild(pid_t child)
{
    kill(-child, SIGKILL);
    waitpid(child, NULL, 0);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s TITLE PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const char* title = argv[1];
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const long start = NowMicroseconds();
    const pid_t child = fork();
    if (child < 0) {
        perror("fork");
        return 2;
    }
    setpgid(child, child);
    if (child == 0) {
        setpgid(0, 0);
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        perror(argv[2]);
        _exit(127);
    }

    /* A window named only after it was mapped is caught by its PropertyNotify. */
    Window mapped[64];
    size_t mappedCount = 0;
    struct pollfd connection = {.fd = ConnectionNumber(display), .events = POLLIN};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            Window candidate = None;
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask);
            } else if (event.type == MapNotify && event.xmap.event == root) {
                candidate = event.xmap.window;
                if (mappedCount < sizeof mapped / sizeof mapped[0])
                    mapped[mappedCount++] = candidate;
            } else if (event.type == PropertyNotify) {
                for (size_t i = 0; i < mappedCount; ++i) {
                    if (mapped[i] == event.xproperty.window)
                        candidate = event.xproperty.window;
                }
            }
            if (candidate != None && HasTitle(display, candidate, title)) {
                const long elapsed = NowMicroseconds() - start;
                EndChild(child);
                printf("%ld\n", elapsed);
                return 0;
            }
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "%s: %s ended (status %d) without a window \"%s\"\n", argv[0], argv[2],
                    WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), title);
            kill(-child, SIGKILL);
            return 1;
        }
        if (NowMicroseconds() - start > timeoutMicroseconds) {
            fprintf(stderr, "%s: no window \"%s\" within 20 s\n", argv[0], title);
            EndChild(child);
            return 1;
        }
        poll(&connection, 1, 50);
    }
}
