/* Runs inside Wine: starts two programs in turn, RUNS times each, and times each start with the
 * performance counter from CreateProcess until
 *   window: the started process has a visible top-level window (the program is then ended), or
 *   exit:   the process has ended.
 * The check for the window runs every millisecond. Prints the median and mean of each in
 * milliseconds and the ratios of the first to the second.
 *   launch_timer window|exit RUNS PROGRAM REFERENCE */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

struct Search {
    DWORD process;
    BOOL found;
};

static BOOL CALLBACK IsItsWindow(HWND window, LPARAM parameter)
{
    struct Search* search = (struct Search*)parameter;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window)) {
        search->found = TRUE;
        return FALSE;
    }
    return TRUE;
}

static double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

static double TimeOnce(const wchar_t* program, BOOL toWindow)
{
    wchar_t line[MAX_PATH + 3];
    swprintf(line, MAX_PATH + 3, L"\"%ls\"", program);
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION started;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(program, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started)) {
        fwprintf(stderr, L"cannot start %ls (error %lu)\n", program, GetLastError());
        exit(2);
    }
    if (toWindow) {
        struct Search search = {started.dwProcessId, FALSE};
        for (;;) {
            EnumWindows(IsItsWindow, (LPARAM)&search);
            if (search.found)
                break;
            if (WaitForSingleObject(started.hProcess, 1) == WAIT_OBJECT_0) {
                fwprintf(stderr, L"%ls ended without a window\n", program);
                exit(1);
            }
        }
        QueryPerformanceCounter(&end);
        TerminateProcess(started.hProcess, 0);
        WaitForSingleObject(started.hProcess, INFINITE);
    } else {
        WaitForSingleObject(started.hProcess, INFINITE);
        QueryPerformanceCounter(&end);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return Seconds(start, end) * 1000.0;
}

static int Compare(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static void Summary(double* times, int runs, double* median, double* mean)
{
    double sum = 0;
    for (int i = 0; i < runs; ++i)
        sum += times[i];
    qsort(times, (size_t)runs, sizeof times[0], Compare);
    *median = runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2;
    *mean = sum / runs;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5) {
        fwprintf(stderr, L"usage: launch_timer window|exit RUNS PROGRAM REFERENCE\n");
        return 2;
    }
    const BOOL toWindow = wcscmp(argv[1], L"window") == 0;
    const int runs = _wtoi(argv[2]);
    double* program = calloc((size_t)runs, sizeof(double));
    double* reference = calloc((size_t)runs, sizeof(double));
    TimeOnce(argv[3], toWindow);  /* one of each first, not counted */
    TimeOnce(argv[4], toWindow);
    for (int i = 0; i < runs; ++i) {
        program[i] = TimeOnce(argv[3], toWindow);
        reference[i] = TimeOnce(argv[4], toWindow);
    }
    double programMedian, programMean, referenceMedian, referenceMean;
    Summary(program, runs, &programMedian, &programMean);
    Summary(reference, runs, &referenceMedian, &referenceMean);
    printf("  program    median %7.1f ms  mean %7.1f ms\n", programMedian, programMean);
    printf("  reference  median %7.1f ms  mean %7.1f ms\n", referenceMedian, referenceMean);
    printf("  ratio      median %7.2f     mean %7.2f\n", programMedian / referenceMedian, programMean / referenceMean);
    return 0;
}
