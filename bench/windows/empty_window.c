/* The reference for the time to a window: a Win32 program that shows one empty window and waits. */
#include <windows.h>

static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        /* Closing the window alone would leave the loop in wWinMain waiting; this posts WM_QUIT,
           for which GetMessageW returns 0. */
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command, int show)
{
    (void)previous;
    (void)command;
    (void)show;
    WNDCLASSW type = {0};
    type.lpfnWndProc = Procedure;
    type.hInstance = instance;
    /* A class brush given as a system colour must be its index plus one, so that index 0 is not
       taken for a null brush. */
    type.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    type.lpszClassName = L"EmptyWindow";
    RegisterClassW(&type);
    HWND window = CreateWindowExW(0, L"EmptyWindow", L"Empty Window", WS_OVERLAPPEDWINDOW, 168, 36, 273, 365,
                                  NULL, NULL, instance, NULL);
    ShowWindow(window, SW_SHOWNORMAL);
    /* Sends WM_PAINT straight to Procedure, so the first paint does not wait for the loop. */
    UpdateWindow(window);
    MSG message;
    /* Above 0 rather than nonzero: GetMessageW returns -1 on an error, which also ends the loop. */
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
