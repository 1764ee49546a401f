/* Starts a program and times its window: the microseconds from the launch until the program asks
 * for its top-level window to be mapped, and until it first draws into it; with --turns, also the
 * longest turn of its event loop in the MS milliseconds after that first paint.
 *   bench_time_to_window [--cap SECONDS] [--turns MS [--paste FILE]] TITLE PROGRAM [ARGUMENT...]
 * Prints "MAPPED PAINTED PEAK TURN": the two times and the longest turn in microseconds, and the
 * largest peak resident set (VmHWM, KiB) among the program's processes when they were ended. Then
 * the program's whole process group is killed.
 * Exit status 0; 3 when the cap (20 s unless given) passes first: then "-" stands for a time
 * not reached and the peak is taken at the cap; 1 when the program ends without a window.
 *
 * The turns: from the first paint on, for MS milliseconds, the window is sent one _NET_WM_PING
 * after another, each as soon as the one before has been answered. A program answers a ping on
 * a turn of its event loop, so the longest wait for an answer is its longest turn, to within one
 * round trip to the server; a ping still unanswered after the MS milliseconds is waited for (up to
 * the cap, which then counts as its answer). TURN is "-" without --turns or for a window that does
 * not take pings (WM_PROTOCOLS without _NET_WM_PING).
 * --paste FILE: at the first paint this probe takes the clipboard with FILE's bytes as UTF-8 text,
 * gives the window the input focus and sends it Ctrl+V (a synthetic key press to whatever control
 * has the focus in it), and the pings start with that, so the paste's own turn counts. TURN is
 * then "-" also when the program never asked for the clipboard's text.
 *
 * The window: a top-level window titled TITLE whose owner is the started program: its
 * _NET_WM_PID when it sets one, and the process the X server knows as the window's client
 * (X-Resource extension), must both lie in the program's process group. Other programs on the
 * display, and other windows of the same title, do not count.
 * This probe is the display's window manager in the least sense: it redirects the top-level
 * windows' map and configure requests and grants them at once. That lets it see the window as
 * the server alone left it when mapped: on the request it grabs the server, maps the window, takes
 * its image and lets go. A window with a background (xmessage's) is then filled with it, one
 * without (a Qt window) shows what lay below. The map is the moment the request arrives; the
 * first paint is the first damage (Damage extension, the window with its subwindows) after which
 * the window's image differs from that one: the first drawing the program does itself, a plain
 * fill in its own colour included, while the server's own fill does not count. Damage is read
 * before the image is compared, and the image is only compared when no later damage to the
 * window is waiting, so the time is that of the damage that made the difference, or a later one.
 * The clock starts once this process is connected and listening, just before the fork, so
 * neither the connection nor any polling interval is counted: each time is taken when the
 * server's event is read. */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xdamage.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kCapped = 3 };

static long NowMicroseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000L + now.tv_nsec / 1000;
}

/* A window that died between its event and a query only fails the query. */
static int IgnoreError(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    return 0;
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

/* The process that set _NET_WM_PID on the window, or 0 when none is set. */
static pid_t DeclaredPid(Display* display, Window window)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = NULL;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &value) == Success &&
        value != NULL && format == 32 && count == 1)
        pid = (pid_t) * (unsigned long*)value;
    if (value != NULL)
        XFree(value);
    return pid;
}

/* The process of the client that created the window, as the server knows it, or 0. */
static pid_t ClientPid(Display* display, Window window)
{
    XResClientIdSpec query = {.client = window, .mask = XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = NULL;
    pid_t pid = 0;
    if (XResQueryClientIds(display, 1, &query, &count, &ids) == Success) {
        for (long i = 0; i < count; ++i) {
            if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID && XResGetClientPid(&ids[i]) > 0)
                pid = XResGetClientPid(&ids[i]);
        }
        XResClientIdsDestroy(count, ids);
    }
    return pid;
}

static int InGroup(pid_t pid, pid_t group)
{
    return pid > 0 && getpgid(pid) == group;
}

/* The window is the started program's: titled so, and owned by a process of its group. */
static int IsTheProgramsWindow(Display* display, Window window, const char* title, pid_t group)
{
    if (!HasTitle(display, window, title))
        return 0;
    const pid_t declared = DeclaredPid(display, window);
    const pid_t client = ClientPid(display, window);
    if (declared == 0 && client == 0)
        return 0;
    return (declared == 0 || InGroup(declared, group)) && (client == 0 || InGroup(client, group));
}

/* The largest VmHWM, in KiB, among the live processes of the group. */
static long PeakKibibytes(pid_t group)
{
    long peak = 0;
    DIR* proc = opendir("/proc");
    if (proc == NULL)
        return 0;
    for (struct dirent* entry; (entry = readdir(proc)) != NULL;) {
        const pid_t pid = (pid_t)atol(entry->d_name);
        if (pid <= 0 || getpgid(pid) != group)
            continue;
        char path[64], line[256];
        snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
        FILE* status = fopen(path, "r");
        if (status == NULL)
            continue;
        while (fgets(line, sizeof line, status) != NULL) {
            long kib;
            if (sscanf(line, "VmHWM: %ld kB", &kib) == 1 && kib > peak)
                peak = kib;
        }
        fclose(status);
    }
    closedir(proc);
    return peak;
}

/* The whole process group, so that a wrapper's program ends with it. */
static void EndGroup(pid_t child)
{
    kill(-child, SIGKILL);
    waitpid(child, NULL, 0);
}

static void PrintTime(long microseconds)
{
    if (microseconds < 0)
        printf("- ");
    else
        printf("%ld ", microseconds);
}

/* What is known of one top-level window: times are -1 until seen. */
struct Tracked {
    Window window;
    long mappedAt;
    long paintedAt;
    XImage* asMapped;  // the window's image as the server left it on the map
};

static struct Tracked tracked[256];
static size_t trackedCount;

static struct Tracked* Find(Window window)
{
    for (size_t i = 0; i < trackedCount; ++i) {
        if (tracked[i].window == window)
            return &tracked[i];
    }
    return NULL;
}

/* The window's image with its subwindows, as the screen shows it (there is no compositing), cut
 * to the screen; NULL when the window is gone. */
static XImage* ImageOf(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return NULL;
    const int right = attributes.x + attributes.width, bottom = attributes.y + attributes.height;
    const int left = attributes.x < 0 ? 0 : attributes.x, top = attributes.y < 0 ? 0 : attributes.y;
    const int width = (right < WidthOfScreen(attributes.screen) ? right : WidthOfScreen(attributes.screen)) - left;
    const int height = (bottom < HeightOfScreen(attributes.screen) ? bottom : HeightOfScreen(attributes.screen)) - top;
    if (width <= 0 || height <= 0)
        return NULL;
    return XGetImage(display, attributes.root, left, top, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
}

static int SameImage(const XImage* a, const XImage* b)
{
    if (a->width != b->width || a->height != b->height || a->bytes_per_line != b->bytes_per_line ||
        a->bits_per_pixel != b->bits_per_pixel)
        return 0;
    const size_t rowBytes = (size_t)a->width * (size_t)a->bits_per_pixel / 8;
    for (int y = 0; y < a->height; ++y) {
        if (memcmp(a->data + (size_t)y * a->bytes_per_line, b->data + (size_t)y * b->bytes_per_line, rowBytes) != 0)
            return 0;
    }
    return 1;
}

/* Starts watching a new top-level window: its properties and the damage to it. */
static void Watch(Display* display, Window window)
{
    if (trackedCount == sizeof tracked / sizeof tracked[0])
        return;
    XSelectInput(display, window, PropertyChangeMask);
    XDamageCreate(display, window, XDamageReportRawRectangles);
    tracked[trackedCount++] = (struct Tracked){window, -1, -1, NULL};
}

/* Grants a map request, and keeps the image the map alone gave the window: no other client can
 * draw between the map and the image while the server is grabbed. */
static void MapAndKeepImage(Display* display, struct Tracked* window)
{
    XGrabServer(display);
    XMapWindow(display, window->window);
    window->asMapped = ImageOf(display, window->window);
    XUngrabServer(display);
    XFlush(display);
}

static void GrantConfigure(Display* display, const XConfigureRequestEvent* request)
{
    XWindowChanges changes = {.x = request->x,
                              .y = request->y,
                              .width = request->width,
                              .height = request->height,
                              .border_width = request->border_width,
                              .sibling = request->above,
                              .stack_mode = request->detail};
    XConfigureWindow(display, request->window, (unsigned)request->value_mask, &changes);
}

static int damageEventType;

struct WaitingDamage {
    Window window;
    int found;
};

/* A predicate for XCheckIfEvent that never takes an event: it only notes whether more damage to
 * the window waits in the queue. */
static Bool NoteWaitingDamage(Display* display, XEvent* event, XPointer argument)
{
    (void)display;
    struct WaitingDamage* waiting = (struct WaitingDamage*)argument;
    if (event->type == damageEventType && ((XDamageNotifyEvent*)event)->drawable == waiting->window)
        waiting->found = 1;
    return False;
}

/* After damage to the window: whether it now shows anything that the map alone did not. While
 * later damage waits, that one is compared instead. */
static int DrawnSinceMapped(Display* display, const struct Tracked* window)
{
    XEvent unused;
    struct WaitingDamage waiting = {window->window, 0};
    XCheckIfEvent(display, &unused, NoteWaitingDamage, (XPointer)&waiting);
    if (waiting.found)
        return 0;
    XImage* now = ImageOf(display, window->window);
    const int drawn = now != NULL && !SameImage(now, window->asMapped);
    if (now != NULL)
        XDestroyImage(now);
    return drawn;
}

static Atom wmProtocols, netWmPing, clipboard, targets, utf8String;

static void InternAtoms(Display* display)
{
    wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    netWmPing = XInternAtom(display, "_NET_WM_PING", False);
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    targets = XInternAtom(display, "TARGETS", False);
    utf8String = XInternAtom(display, "UTF8_STRING", False);
}

/* Whether the window's client answers _NET_WM_PING. */
static int TakesPings(Display* display, Window window)
{
    Atom* protocols = NULL;
    int count = 0, found = 0;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i)
            found |= protocols[i] == netWmPing;
        XFree(protocols);
    }
    return found;
}

/* A ping whose timestamp field is `serial`; the client sends it back to the root window, where
 * this probe, as the window manager, receives it. */
static void SendPing(Display* display, Window window, long serial)
{
    XEvent ping = {0};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = window;
    ping.xclient.message_type = wmProtocols;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = (long)netWmPing;
    ping.xclient.data.l[1] = serial;
    ping.xclient.data.l[2] = (long)window;
    XSendEvent(display, window, False, NoEventMask, &ping);
    XFlush(display);
}

static int IsPingAnswer(const XEvent* event, Window root, long serial)
{
    return event->type == ClientMessage && event->xclient.window == root &&
           event->xclient.message_type == wmProtocols && event->xclient.format == 32 &&
           (Atom)event->xclient.data.l[0] == netWmPing && event->xclient.data.l[1] == serial;
}

/* The whole file, or NULL. */
static char* ReadWhole(const char* path, size_t* length)
{
    const int file = open(path, O_RDONLY);
    struct stat info;
    if (file < 0 || fstat(file, &info) != 0) {
        if (file >= 0)
            close(file);
        return NULL;
    }
    char* bytes = malloc((size_t)info.st_size + 1);
    size_t got = 0;
    while (bytes != NULL && got < (size_t)info.st_size) {
        const ssize_t n = read(file, bytes + got, (size_t)info.st_size - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    close(file);
    *length = got;
    return bytes;
}

/* Answers a request for the clipboard this probe holds: its targets, or the text as UTF-8.
 * Returns whether the text was handed over. */
static int AnswerSelectionRequest(Display* display, const XSelectionRequestEvent* request, const char* text,
                                  size_t length)
{
    XSelectionEvent reply = {.type = SelectionNotify,
                             .display = display,
                             .requestor = request->requestor,
                             .selection = request->selection,
                             .target = request->target,
                             .property = None,
                             .time = request->time};
    const Atom property = request->property != None ? request->property : request->target;
    int handed = 0;
    if (request->selection == clipboard && request->target == targets) {
        const Atom offered[] = {targets, utf8String};
        XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char*)offered, 2);
        reply.property = property;
    } else if (request->selection == clipboard && request->target == utf8String) {
        XChangeProperty(display, request->requestor, property, utf8String, 8, PropModeReplace,
                        (const unsigned char*)text, (int)length);
        reply.property = property;
        handed = 1;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, (XEvent*)&reply);
    XFlush(display);
    return handed;
}

/* Ctrl+V to the window, which has been given the input focus, as synthetic key events. */
static void SendPasteKey(Display* display, Window window)
{
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XKeyEvent key = {.type = KeyPress,
                     .display = display,
                     .window = window,
                     .root = DefaultRootWindow(display),
                     .subwindow = None,
                     .time = CurrentTime,
                     .x = 1,
                     .y = 1,
                     .x_root = 1,
                     .y_root = 1,
                     .state = ControlMask,
                     .keycode = XKeysymToKeycode(display, XK_v),
                     .same_screen = True};
    XSendEvent(display, window, True, KeyPressMask, (XEvent*)&key);
    key.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, (XEvent*)&key);
    XFlush(display);
}

int main(int argc, char** argv)
{
    long capMicroseconds = 20L * 1000 * 1000;
    long turnsMicroseconds = -1;
    const char* pastePath = NULL;
    int first = 1;
    for (; first + 1 < argc && strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (strcmp(argv[first], "--cap") == 0)
            capMicroseconds = (long)(atof(argv[first + 1]) * 1e6);
        else if (strcmp(argv[first], "--turns") == 0)
            turnsMicroseconds = atol(argv[first + 1]) * 1000;
        else if (strcmp(argv[first], "--paste") == 0)
            pastePath = argv[first + 1];
        else
            break;
    }
    if (argc - first < 2 || (pastePath != NULL && turnsMicroseconds < 0)) {
        fprintf(stderr, "usage: %s [--cap SECONDS] [--turns MS [--paste FILE]] TITLE PROGRAM [ARGUMENT...]\n",
                argv[0]);
        return 2;
    }
    const char* title = argv[first];
    char** command = argv + first + 1;
    size_t pasteLength = 0;
    char* pasteText = NULL;
    if (pastePath != NULL && (pasteText = ReadWhole(pastePath, &pasteLength)) == NULL) {
        perror(pastePath);
        return 2;
    }

    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    int damageError, major, minor;
    if (!XDamageQueryExtension(display, &damageEventType, &damageError) ||
        !XResQueryVersion(display, &major, &minor)) {
        fprintf(stderr, "%s: the display lacks the Damage or X-Resource extension\n", argv[0]);
        return 2;
    }
    damageEventType += XDamageNotify;
    XSetErrorHandler(IgnoreError);
    InternAtoms(display);
    const Window root = DefaultRootWindow(display);
    // The clipboard's owner: a window of this probe's own, never mapped, made before the top-level
    // windows are watched.
    const Window owner = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display, root, SubstructureNotifyMask | SubstructureRedirectMask);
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
        execvp(command[0], command);
        perror(command[0]);
        _exit(127);
    }

    struct Tracked* target = NULL;
    long doneAt = -1;
    int turnsStarted = 0, pinging = 0, handedText = 0;
    long serial = 0, pingSentAt = -1, longestTurn = 0;
    struct pollfd connection = {.fd = ConnectionNumber(display), .events = POLLIN};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            const long now = NowMicroseconds() - start;
            struct Tracked* window = NULL;
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                Watch(display, event.xcreatewindow.window);
            } else if (event.type == MapRequest) {
                if ((window = Find(event.xmaprequest.window)) != NULL) {
                    window->mappedAt = now;
                    MapAndKeepImage(display, window);
                } else {
                    XMapWindow(display, event.xmaprequest.window);
                }
            } else if (event.type == ConfigureRequest) {
                GrantConfigure(display, &event.xconfigurerequest);
            } else if (event.type == damageEventType) {
                window = Find(((XDamageNotifyEvent*)&event)->drawable);
                if (window != NULL && window->asMapped != NULL && window->paintedAt < 0 &&
                    DrawnSinceMapped(display, window))
                    window->paintedAt = now;
            } else if (event.type == PropertyNotify) {
                window = Find(event.xproperty.window);
            } else if (pingSentAt >= 0 && IsPingAnswer(&event, root, serial)) {
                if (now - pingSentAt > longestTurn)
                    longestTurn = now - pingSentAt;
                pingSentAt = -1;
            } else if (event.type == SelectionRequest && pasteText != NULL) {
                handedText |= AnswerSelectionRequest(display, &event.xselectionrequest, pasteText, pasteLength);
            }
            if (target == NULL && window != NULL && window->mappedAt >= 0 &&
                IsTheProgramsWindow(display, window->window, title, child))
                target = window;
            if (target != NULL && target->paintedAt >= 0 && doneAt < 0)
                doneAt = now;
        }
        long now = NowMicroseconds() - start;
        if (doneAt >= 0 && turnsMicroseconds >= 0) {
            if (!turnsStarted) {
                turnsStarted = 1;
                pinging = TakesPings(display, target->window);
                if (pasteText != NULL) {
                    XSetSelectionOwner(display, clipboard, owner, CurrentTime);
                    SendPasteKey(display, target->window);
                }
            }
            if (pinging && pingSentAt < 0 && now - doneAt < turnsMicroseconds) {
                SendPing(display, target->window, ++serial);
                pingSentAt = now = NowMicroseconds() - start;
            }
        }
        const long turnsLeft = turnsMicroseconds < 0 ? 0 : turnsMicroseconds;
        const int capped = now > capMicroseconds;
        if ((doneAt >= 0 && now - doneAt >= turnsLeft && pingSentAt < 0) || capped) {
            if (pingSentAt >= 0 && now - pingSentAt > longestTurn)
                longestTurn = now - pingSentAt;
            const long peak = PeakKibibytes(child);
            EndGroup(child);
            PrintTime(target != NULL ? target->mappedAt : -1);
            PrintTime(target != NULL ? target->paintedAt : -1);
            printf("%ld ", peak);
            const int turnKnown = turnsStarted && pinging && (pasteText == NULL || handedText);
            printf(turnKnown ? "%ld\n" : "-\n", longestTurn);
            return capped ? kCapped : 0;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "%s: %s ended (status %d) before its window \"%s\" was painted and measured\n",
                    argv[0], command[0], WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), title);
            kill(-child, SIGKILL);
            return 1;
        }
        poll(&connection, 1, 10);
    }
}
