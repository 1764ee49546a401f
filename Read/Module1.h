#pragma once
// The reader's start-up, built into the program itself: it decides with the core alone.

// Decides whether a message is waiting and, when one is, shows it. Runs before any window
// exists; returns the program's exit status: 0 after a silent end or a closed window, 1 after
// a failure was reported.
int Main();
