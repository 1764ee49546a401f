/* The reference for the watcher's idle cost: a Win32 program that makes one message-only window
 * and waits on its queue for ever. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command, int show)
{
    (void)previous;
    (void)command;
    (void)show;
    WNDCLASSW type = {0};
    type.lpfnWndProc = DefWindowProcW;
    type.hInstance = instance;
    type.lpszClassName = L"MessageWindow";
    RegisterClassW(&type);
    CreateWindowExW(0, L"MessageWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, instance, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
