/* Runs inside Wine, beside a program that idles with a message-only window of class CLASS:
 *   idle_probe ready CLASS CAP   waits until the window is there and its process has no child
 *                                of its own program left running (the watcher's login check,
 *                                the same program started again); exit status 2
 *                                when that takes longer than CAP milliseconds
 *   idle_probe peak CLASS        prints the peak working set of the window's process in KiB
 *                                (GetProcessMemoryInfo)
 * Wine tells no other process's CPU time, so the script reads that from Linux. */
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static ULONGLONG Started(DWORD id)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    FILETIME created, exited, kernel, user;
    ULONGLONG time = 0;
    if (process != NULL && GetProcessTimes(process, &created, &exited, &kernel, &user))
        time = ((ULONGLONG)created.dwHighDateTime << 32) | created.dwLowDateTime;
    if (process != NULL)
        CloseHandle(process);
    return time;
}

/* Processes of the same program as `parent` that name it as theirs and started after it (an
 * ended parent's id may since have been given to another process; and Wine starts its own
 * helpers, explorer.exe among them, as children of the first program that needs them). */
static int Children(DWORD parent)
{
    const ULONGLONG since = Started(parent);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry;
    wchar_t program[MAX_PATH] = L"";
    memset(&entry, 0, sizeof entry);
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == parent)
            wcscpy(program, entry.szExeFile);
    }
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent &&
            _wcsicmp(entry.szExeFile, program) == 0 && Started(entry.th32ProcessID) >= since)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

static DWORD Owner(const wchar_t* type)
{
    HWND window = FindWindowExW(HWND_MESSAGE, NULL, type, NULL);
    DWORD owner = 0;
    if (window != NULL)
        GetWindowThreadProcessId(window, &owner);
    return owner;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && wcscmp(argv[1], L"ready") == 0) {
        const ULONGLONG end = GetTickCount64() + (ULONGLONG)_wtoi(argv[3]);
        for (;;) {
            const DWORD owner = Owner(argv[2]);
            if (owner != 0 && Children(owner) == 0)
                return 0;
            if (GetTickCount64() > end)
                return 2;
            Sleep(10);
        }
    }
    if (argc == 3 && wcscmp(argv[1], L"peak") == 0) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, Owner(argv[2]));
        PROCESS_MEMORY_COUNTERS memory;
        memset(&memory, 0, sizeof memory);
        memory.cb = sizeof memory;
        if (process == NULL || !GetProcessMemoryInfo(process, &memory, sizeof memory))
            return 2;
        wprintf(L"%.0f\n", (double)memory.PeakWorkingSetSize / 1024.0);
        return 0;
    }
    fwprintf(stderr, L"usage: idle_probe ready CLASS CAP | idle_probe peak CLASS\n");
    return 2;
}
