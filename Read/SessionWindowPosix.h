#pragma once
// One reader window per session. The process that shows this session's reader window holds a
// lock on a file of the session in XDG_RUNTIME_DIR and listens on a socket beside it; any other
// start of the reader in the session asks it there to bring its window to the front, and ends.
// A session is its XDG_SESSION_ID and its display (WAYLAND_DISPLAY, else DISPLAY).

struct SessionWindowClaim {
    // Another process shows this session's reader window and has been asked to raise it.
    bool shownElsewhere = false;
    // For the process that shows the window: the listening socket on which the others ask
    // (see AnswerRaiseRequest), or -1 where the session has no private folder to hold it; the
    // window is then shown without the check.
    int raiseRequests = -1;
};

// Claims this session's reader window. Two starts at once: one gets it, the other finds it
// shown elsewhere.
SessionWindowClaim ClaimSessionWindow();
