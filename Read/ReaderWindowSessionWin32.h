#pragma once
// One reader window per session, on Windows. The process that shows the window owns the named
// mutex kReaderWindowMutex in the session's own namespace (Local\) for as long as it runs, and
// marks its window with kReaderWindowProperty; any other start that would show a window finds
// that window and brings it to the front instead. Another session has a namespace and windows of
// its own and is not affected.

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

inline constexpr wchar_t kReaderWindowMutex[] = L"Local\\BriefletReaderWindow";
// Set on the reader window (the composer's window has the same class).
inline constexpr wchar_t kReaderWindowProperty[] = L"BriefletReaderWindow";

// This session's visible reader window, or none.
HWND ShownReaderWindow();

// Brings `window`, another process's, to the front: restored when minimised and made the
// foreground window; where the system refuses the foreground (to a process started in the
// background), its task-bar button flashes until the person turns to it.
void BringToFront(HWND window);
