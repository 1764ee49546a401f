#pragma once
// The reader's watch mode (kWatchOption), which the login entries start: the login start's check
// at once, then the same check each time the person comes back to this session (an unlock,
// switching back to it, the screen saver's end). Each check is the ordinary start's decision, with
// no window library loaded while nothing waits. Implemented per system (SessionWatchPosix.cpp,
// SessionWatchWin32.cpp).

// Watches this session until it ends and returns the program's exit status; where the system
// cannot tell when the person comes back, returns after the first check with that check's status.
int WatchSession();
