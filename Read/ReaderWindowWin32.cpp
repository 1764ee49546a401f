// The seam on Windows. The window layer is part of the program itself, its system DLLs
// delay-loaded (cmake/WindowsPrograms.cmake), so a silent start loads none of them; there is no
// module to load, and these call the reader window and the error report directly. A start that
// would show the window first makes sure that it is the session's only one
// (ReaderWindowSessionWin32.h).
#include "ReaderWindow.h"
#include "ReaderWindowSessionWin32.h"

#include "Failure.h"
#include "Form1Win32.h"
#include "Prompts.h"
#include "ServicesWin32.h"

#include <cstdio>
#include <string>

namespace {

std::string programName = kReaderTitle;

// How long a start waits, at a time, for a window that another process is making or closing.
constexpr DWORD kWindowGapMilliseconds = 50;

BOOL CALLBACK FindReaderWindow(HWND window, LPARAM found)
{
    wchar_t name[32];
    if (GetClassNameW(window, name, static_cast<int>(std::size(name))) == 0
        || std::wstring_view(name) != kFormClassName || GetPropW(window, kReaderWindowProperty) == nullptr
        || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

} // namespace

HWND ShownReaderWindow()
{
    HWND found = nullptr;
    EnumWindows(FindReaderWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

void BringToFront(HWND window)
{
    // Another process's window: asked, not waited for.
    if (IsIconic(window))
        ShowWindowAsync(window, SW_RESTORE);
    if (SetForegroundWindow(window) && GetForegroundWindow() == window)
        return;
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}

void SetProgramName(const char* argv0)
{
    if (argv0 != nullptr && *argv0 != '\0')
        programName = argv0;
}

int ShowReaderWindow(const PendingMessage& message)
{
    // Owned until the program ends, when the system releases it. Without the mutex (the system
    // refused to make it) the window is shown all the same: a message is never kept from view.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kReaderWindowMutex);
    for (DWORD wait = 0; mutex != nullptr; wait = kWindowGapMilliseconds) {
        const DWORD got = WaitForSingleObject(mutex, wait);
        // Ours, also when its last owner ended without releasing it.
        if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED || got == WAIT_FAILED)
            break;
        // Its owner shows the window; or is still making it, or has just closed it and is
        // ending, and then the next wait gives the mutex or the window.
        if (HWND shown = ShownReaderWindow()) {
            BringToFront(shown);
            CloseHandle(mutex);
            return 0;
        }
    }
    return RunReaderWindow(message);
}

int ShowFailureReport(const Failure& failure)
{
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), Describe(failure).c_str());
    ReportFailure(nullptr, failure);
    return 1;
}

int ShowNothingWaiting()
{
    ShowMessageBox(nullptr, kNothingWaitingPrompt);
    return 0;
}
