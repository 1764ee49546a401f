/* Runs inside Wine: starts the reader RUNS times with the drop file that waits, and times each
 * start with the performance counter from CreateProcess until its window is visible, and then
 * until its message box (an EDIT or a RichEdit) holds the whole text (EXPECTED characters, as
 * WM_GETTEXTLENGTH counts them; the box's own breaks where a long line is cut count too, so a
 * text of long lines counts as in a little before its last slice). Meanwhile it asks the box for its length every millisecond with SendMessageTimeout: the
 * longest answer is the longest turn of the reader's event loop while the text goes in. A run
 * waits at most CAP milliseconds for its window and for the whole text. Prints the medians of the
 * first two (-1 for a window not shown within CAP), the longest turn of all runs, in milliseconds,
 * and the characters in at the end of the last run.
 *   fill_timer RUNS PROGRAM EXPECTED CAP */
#include <windows.h>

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

static BOOL CALLBACK IsMessageBox(HWND child, LPARAM parameter)
{
    wchar_t name[16];
    if (GetClassNameW(child, name, 16) && (_wcsicmp(name, L"Edit") == 0 || _wcsicmp(name, L"RichEdit50W") == 0)
        && (GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE)) {
        *(HWND*)parameter = child;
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

static void End(PROCESS_INFORMATION* started)
{
    TerminateProcess(started->hProcess, 0);
    WaitForSingleObject(started->hProcess, INFINITE);
    CloseHandle(started->hThread);
    CloseHandle(started->hProcess);
}

static LRESULT TimeOnce(const wchar_t* program, LRESULT expected, double cap, double* shown, double* whole,
                        double* turn)
{
    wchar_t line[MAX_PATH + 3];
    swprintf(line, MAX_PATH + 3, L"\"%ls\"", program);
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION started;
    const double start = Now();
    if (!CreateProcessW(program, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started)) {
        fwprintf(stderr, L"cannot start %ls (error %lu)\n", program, GetLastError());
        exit(2);
    }
    struct Search search = {started.dwProcessId, NULL};
    while (search.window == NULL) {
        EnumWindows(IsItsWindow, (LPARAM)&search);
        if (search.window == NULL && WaitForSingleObject(started.hProcess, 1) == WAIT_OBJECT_0) {
            fwprintf(stderr, L"%ls ended without a window\n", program);
            exit(1);
        }
        if (search.window == NULL && Now() - start > cap) {
            *shown = *whole = -1;
            End(&started);
            return 0;
        }
    }
    *shown = Now() - start;
    HWND box = NULL;
    EnumChildWindows(search.window, IsMessageBox, (LPARAM)&box);
    DWORD_PTR length = 0;
    for (;;) {
        const double asked = Now();
        if (!SendMessageTimeoutW(box, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 600000, &length))
            break;
        const double answered = Now();
        if (answered - asked > *turn)
            *turn = answered - asked;
        if ((LRESULT)length >= expected || answered - start > cap)
            break;
        Sleep(1);
    }
    *whole = Now() - start;
    End(&started);
    return (LRESULT)length;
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
    if (argc != 5) {
        fwprintf(stderr, L"usage: fill_timer RUNS PROGRAM EXPECTED CAP\n");
        return 2;
    }
    const int runs = _wtoi(argv[1]);
    const LRESULT expected = (LRESULT)_wtoi64(argv[3]);
    const double cap = _wtof(argv[4]);
    double* shown = calloc((size_t)runs, sizeof(double));
    double* whole = calloc((size_t)runs, sizeof(double));
    double turn = 0;
    LRESULT in = 0;
    for (int i = 0; i < runs; ++i)
        in = TimeOnce(argv[2], expected, cap, &shown[i], &whole[i], &turn);
    printf("%.1f %.1f %.1f %lld\n", Median(shown, runs), Median(whole, runs), turn, (long long)in);
    return 0;
}
