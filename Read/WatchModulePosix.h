#pragma once
// The boundary between the reader program and its watch module (WatchModulePosix.cpp), which
// the program loads only for kWatchOption (SessionWatchPosix.cpp): the bus library the module
// links is never loaded by the ordinary start.

extern "C" {

// The watch mode: starts the ordinary check (the program at `program`, without arguments) at
// once and again each time the person comes back to this session, as a process of its own each
// time, and sleeps in between on the system bus (logind: this session's LockedHint and Active)
// and, where there is one, the session bus (the screen savers' ActiveChanged). Returns 0 when
// the session ends (removed, closing), a bus goes, or SIGTERM, SIGHUP or SIGINT comes. With
// nothing to watch (no system bus, no logind, no session of it for this process) it waits for
// the first check and returns its exit status.
typedef int (*BriefletWatchSessionFn)(const char* program);
}

#define BRIEFLET_WATCH_SESSION "BriefletWatchSession"
