#pragma once
// The reader's start-up, built into the program itself: it decides with the core alone.

// How the program was started: at login (and any way but a menu entry), or from a menu entry,
// which passes kFromMenuOption (CommandLine.h).
enum class Start { Login, FromMenu };

// Decides whether a message is waiting and, when one is, shows it. With nothing waiting it ends
// silently, or (started from a menu entry) says so in a message box. Runs before any window
// exists; returns the program's exit status: 0 after a silent end, that box or a closed window,
// 1 after a failure was reported.
int Main(Start from);
