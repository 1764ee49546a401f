// Reads a control's text out of another program's window, for the installer tests under Wine:
//   window_text.exe CAPTION CLASS [ID]
// prints, in UTF-8, the text of the first control of window class CLASS (at any depth), and of
// control identifier ID when one is given (a message box's prompt is 65535), in the visible
// top-level window whose caption begins with CAPTION. Exits with 1 when there is no such window
// or control. It only reads: it sends WM_GETTEXTLENGTH and WM_GETTEXT, nothing else.
//   window_text.exe --message-only CLASS SECONDS
// waits up to SECONDS for a message-only window of class CLASS (the reader's watcher) and exits
// with 1 when none turns up.

#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Search {
    std::wstring wanted;
    HWND found = nullptr;
    int id = -1;  // any
};

std::wstring WindowTextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return {};
    std::vector<wchar_t> text(length + 1);
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied))
        return {};
    return std::wstring(text.data(), copied);
}

BOOL CALLBACK TopLevelWithCaption(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<Search*>(parameter);
    if (!IsWindowVisible(window))
        return TRUE;
    if (WindowTextOf(window).starts_with(search.wanted)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK ControlOfClass(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<Search*>(parameter);
    wchar_t name[256];
    if (GetClassNameW(window, name, 256) && search.wanted == name
        && (search.id == -1 || GetDlgCtrlID(window) == search.id)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--message-only") {
        const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(_wtoi(argv[3])) * 1000;
        while (FindWindowExW(HWND_MESSAGE, nullptr, argv[2], nullptr) == nullptr) {
            if (GetTickCount64() > end)
                return 1;
            Sleep(50);
        }
        return 0;
    }
    if (argc != 3 && argc != 4)
        return 2;
    Search window{argv[1]};
    EnumWindows(TopLevelWithCaption, reinterpret_cast<LPARAM>(&window));
    if (!window.found)
        return 1;
    Search control{argv[2]};
    if (argc == 4)
        control.id = _wtoi(argv[3]);
    EnumChildWindows(window.found, ControlOfClass, reinterpret_cast<LPARAM>(&control));
    if (!control.found)
        return 1;

    const std::wstring text = WindowTextOf(control.found);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    DWORD written = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()),
                     &written, nullptr) && written == utf8.size() ? 0 : 1;
}
