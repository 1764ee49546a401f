/* Runs inside Wine: starts each case's program in turn, RUNS rounds of all of them, and times each
 * start with the performance counter from CreateProcess until the started process has a visible
 * top-level window. Then, for PERIOD milliseconds, it sends that window one WM_NULL after another
 * (SendMessageTimeout, a millisecond apart) and keeps the longest wait for an answer: a thread
 * answers a message sent from another process only when its message loop next asks for messages,
 * so that is the longest turn of the loop once the window shows, to within a millisecond. At the
 * end of the period it reads the process's peak working set (GetProcessMemoryInfo) and ends it.
 * A CASE is SOURCE|COMMAND_LINE: the file SOURCE, unless empty, is first copied over DROP.
 * Prints one line per case, in the order given: the median time to the window, the median and the
 * largest of the runs' longest turns (all in milliseconds) and the median peak working set in KiB;
 * "-1 -1 -1 -1" for a case whose window did not show within CAP milliseconds in some run. A window
 * that does not answer within CAP counts CAP as its turn.
 *   window_probe RUNS PERIOD CAP DROP CASE... */
#include <windows.h>
#include <psapi.h>

#include <stdio.h>
#include <stdlib.h>

struct Search {
    DWORD process;
    HWND window;
};

static BOOL CALLBACK IsItsWindow(HWND window, LPARAM parameter)
{
    struct Search* search = (struct Search*)parameter;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window)) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

static double Now(void)
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return (double)counter.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

struct Start {
    double shown, turn, peakKib;
};

/* One start of the command line; shown is -1 when no window showed within cap. */
static struct Start StartOnce(wchar_t* line, double period, double cap)
{
    struct Start result = {-1, -1, -1};
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION started;
    const double start = Now();
    if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started)) {
        fwprintf(stderr, L"cannot start %ls (error %lu)\n", line, GetLastError());
        exit(2);
    }
    struct Search search = {started.dwProcessId, NULL};
    for (;;) {
        EnumWindows(IsItsWindow, (LPARAM)&search);
        if (search.window != NULL)
            break;
        if (WaitForSingleObject(started.hProcess, 1) == WAIT_OBJECT_0) {
            fwprintf(stderr, L"%ls ended without a window\n", line);
            exit(1);
        }
        if (Now() - start > cap)
            break;
    }
    if (search.window != NULL) {
        const double shown = Now();
        result.shown = shown - start;
        result.turn = 0;
        while (Now() - shown < period) {
            const double asked = Now();
            DWORD_PTR answer;
            const BOOL answered = SendMessageTimeoutW(search.window, WM_NULL, 0, 0, SMTO_NORMAL, (UINT)cap, &answer);
            const double wait = answered ? Now() - asked : cap;
            if (wait > result.turn)
                result.turn = wait;
            if (!answered)
                break;
            Sleep(1);
        }
        PROCESS_MEMORY_COUNTERS memory = {sizeof memory};
        if (GetProcessMemoryInfo(started.hProcess, &memory, sizeof memory))
            result.peakKib = (double)(memory.PeakWorkingSetSize / 1024);
    }
    TerminateProcess(started.hProcess, 0);
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return result;
}

static int Compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static double Median(double* values, int count)
{
    qsort(values, (size_t)count, sizeof values[0], Compare);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 6) {
        fwprintf(stderr, L"usage: window_probe RUNS PERIOD CAP DROP SOURCE|COMMAND_LINE...\n");
        return 2;
    }
    const int runs = _wtoi(argv[1]);
    const double period = _wtof(argv[2]), cap = _wtof(argv[3]);
    const wchar_t* drop = argv[4];
    const int cases = argc - 5;
    wchar_t** sources = calloc((size_t)cases, sizeof(wchar_t*));
    wchar_t** lines = calloc((size_t)cases, sizeof(wchar_t*));
    for (int c = 0; c < cases; ++c) {
        wchar_t* bar = wcschr(argv[5 + c], L'|');
        if (bar == NULL) {
            fwprintf(stderr, L"a case is SOURCE|COMMAND_LINE: %ls\n", argv[5 + c]);
            return 2;
        }
        *bar = L'\0';
        sources[c] = argv[5 + c];
        lines[c] = bar + 1;
    }
    struct Start* starts = calloc((size_t)(runs * cases), sizeof(struct Start));
    for (int r = 0; r < runs; ++r) {
        for (int c = 0; c < cases; ++c) {
            if (sources[c][0] != L'\0' && !CopyFileW(sources[c], drop, FALSE)) {
                fwprintf(stderr, L"cannot copy %ls to %ls (error %lu)\n", sources[c], drop, GetLastError());
                return 2;
            }
            starts[r * cases + c] = StartOnce(lines[c], period, cap);
        }
    }
    double* shown = calloc((size_t)runs, sizeof(double));
    double* turn = calloc((size_t)runs, sizeof(double));
    double* peak = calloc((size_t)runs, sizeof(double));
    for (int c = 0; c < cases; ++c) {
        int missing = 0;
        for (int r = 0; r < runs; ++r) {
            const struct Start* one = &starts[r * cases + c];
            missing |= one->shown < 0;
            shown[r] = one->shown;
            turn[r] = one->turn;
            peak[r] = one->peakKib;
        }
        if (missing) {
            printf("-1 -1 -1 -1\n");
            continue;
        }
        const double turnMedian = Median(turn, runs);
        printf("%.1f %.1f %.1f %.0f\n", Median(shown, runs), turnMedian, turn[runs - 1], Median(peak, runs));
    }
    return 0;
}
