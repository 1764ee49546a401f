#pragma once
// The boundary between the reader's watch mode (SessionWatchPosix.cpp) and its bus module
// (WatchModulePosix.cpp), which the program loads only for kWatchOption: the bus library it
// links is never loaded by the ordinary start. Plain C types cross the boundary.

extern "C" {

struct BriefletWatchHooks {
    // The person came back to this session: the ordinary start's check is to run again.
    void (*cameBack)(void* context);
    // SIGCHLD arrived on `signals`: one or more checks have ended.
    void (*checksEnded)(void* context);
    void* context;
    // A signalfd for SIGCHLD, SIGTERM, SIGHUP and SIGINT, all blocked in the program: SIGCHLD
    // calls checksEnded, any of the others ends the watch.
    int signals;
};

// Sleeps on the system bus (logind: this session's LockedHint and Active) and, where there is
// one, the session bus (the screen savers' ActiveChanged), calling the hooks, until the session
// ends, a bus goes or an ending signal comes; then returns 0. Returns -1 at once when there is
// nothing to watch: no system bus, no logind, or no session of it for this process.
typedef int (*BriefletWatchSessionFn)(const BriefletWatchHooks* hooks);
}

#define BRIEFLET_WATCH_SESSION "BriefletWatchSession"
