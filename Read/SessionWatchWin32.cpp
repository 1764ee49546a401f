// The watch mode on Windows: a message-only window of class kWatcherClass that the system tells
// of this session's changes (WTSRegisterSessionNotification, NOTIFY_FOR_THIS_SESSION). An
// unlock, or the session connected again to the console or to a remote desktop, is the person
// coming back, and the check runs again; the session's log-off ends the watch. Nothing else
// wakes it.
//
// Each check is this program started again without arguments, the ordinary login start, as a
// child process: its decision, its window and whatever that loads stay in the child, and the
// watcher remains a message-only window waiting on its queue. One check decides at a time; a
// come-back while one is deciding gets one more check after it, so none is lost. A check that
// shows the window has decided: a come-back then starts the next at once, which brings that
// window to the front (ReaderWindowSessionWin32.h).
#include "SessionWatch.h"

#include "ReaderWindowSessionWin32.h"

#include <string>
#include <utility>

#include <wtsapi32.h>

namespace {

constexpr wchar_t kWatcherClass[] = L"BriefletWatcher";
// One watcher per session: a second one does the login check and ends.
constexpr wchar_t kWatcherMutex[] = L"Local\\BriefletWatcher";

struct Watch {
    HANDLE check = nullptr; // the check deciding now, a child process
    bool again = false;     // a come-back arrived while it decided
};
Watch watch;

std::wstring OwnPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Starts the ordinary login start as a child process; its handle, or none when the system
// could not start it (the next come-back tries again).
HANDLE StartCheck()
{
    static const std::wstring path = OwnPath();
    if (path.empty())
        return nullptr;
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// The exit status of a check, once it has ended.
int EndOf(HANDLE check)
{
    if (check == nullptr)
        return 1;
    WaitForSingleObject(check, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(check, &status);
    CloseHandle(check);
    return static_cast<int>(status);
}

void CameBack()
{
    if (watch.check != nullptr && ShownReaderWindow() == nullptr) {
        watch.again = true;
        return;
    }
    // Nothing deciding, or the check still running shows the window (as the next finds).
    if (watch.check != nullptr)
        CloseHandle(watch.check);
    watch.check = StartCheck();
}

LRESULT CALLBACK WatcherProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_WTSSESSION_CHANGE)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (wParam) {
    case WTS_SESSION_UNLOCK:
    case WTS_CONSOLE_CONNECT:
    case WTS_REMOTE_CONNECT:
        CameBack();
        break;
    case WTS_SESSION_LOGOFF:
        PostQuitMessage(0);
        break;
    default:
        break;
    }
    return 0;
}

// Whether this user wants the come-backs watched. A person turns it off for themselves with the
// value Watch = 0 (REG_DWORD) under HKEY_CURRENT_USER\Software\Brieflet, which a standard
// account may write; the login check still runs. advapi32 is loaded here, as only the watch
// mode asks.
bool WatchWanted()
{
    using GetValue = LSTATUS(WINAPI*)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);
    HMODULE library = LoadLibraryW(L"advapi32.dll");
    const auto get = library != nullptr
        ? reinterpret_cast<GetValue>(reinterpret_cast<void*>(GetProcAddress(library, "RegGetValueW")))
        : nullptr;
    DWORD watch = 1;
    DWORD size = sizeof watch;
    const bool read = get != nullptr && get(HKEY_CURRENT_USER, L"Software\\Brieflet", L"Watch", RRF_RT_REG_DWORD,
                                            nullptr, &watch, &size) == ERROR_SUCCESS;
    return !read || watch != 0;
}

// The session-change calls, from wtsapi32, which only the watch mode loads.
struct SessionNotification {
    using Register = BOOL(WINAPI*)(HWND, DWORD);
    using Unregister = BOOL(WINAPI*)(HWND);
    HMODULE library = LoadLibraryW(L"wtsapi32.dll");
    Register start = library ? reinterpret_cast<Register>(reinterpret_cast<void*>(
                                   GetProcAddress(library, "WTSRegisterSessionNotification")))
                             : nullptr;
    Unregister stop = library ? reinterpret_cast<Unregister>(reinterpret_cast<void*>(
                                    GetProcAddress(library, "WTSUnRegisterSessionNotification")))
                              : nullptr;
};

// Runs the watcher's queue until the session ends; the checks' ends wake it too.
int WatchQueue()
{
    for (;;) {
        const DWORD handles = watch.check != nullptr ? 1 : 0;
        const DWORD woke = MsgWaitForMultipleObjects(handles, &watch.check, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_FAILED)
            return 1;
        if (handles == 1 && woke == WAIT_OBJECT_0) {
            CloseHandle(watch.check);
            watch.check = std::exchange(watch.again, false) ? StartCheck() : nullptr;
            continue;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return 0;
            DispatchMessageW(&message);
        }
    }
}

} // namespace

int WatchSession()
{
    HANDLE single = CreateMutexW(nullptr, TRUE, kWatcherMutex);
    const bool alone = single != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    // The login check at once, whatever follows.
    watch.check = StartCheck();
    if (!alone || !WatchWanted())
        return EndOf(std::exchange(watch.check, nullptr));

    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = WatcherProcedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kWatcherClass;
    HWND window = RegisterClassExW(&type) != 0
        ? CreateWindowExW(0, kWatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr)
        : nullptr;
    const SessionNotification notification;
    // Where the system cannot tell of the session's changes, the login check is all.
    if (window == nullptr || notification.start == nullptr ||
        !notification.start(window, NOTIFY_FOR_THIS_SESSION))
        return EndOf(std::exchange(watch.check, nullptr));

    const int status = WatchQueue();
    if (notification.stop != nullptr)
        notification.stop(window);
    DestroyWindow(window);
    return status;
}
