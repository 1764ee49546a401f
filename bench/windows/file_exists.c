/* The reference for the silent start: a Win32 program that only tests whether the drop file
 * exists, as the reader does first, and ends. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command, int show)
{
    (void)instance;
    (void)previous;
    (void)command;
    (void)show;
    const DWORD attributes = GetFileAttributesW(L"c:\\windows\\messages.dat");
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}
