// Drives Brieflet.exe and Briefpen.exe from inside the same Wine prefix, as a person would: it
// clicks controls with the mouse and types with the keyboard (SendInput, any character), and it
// reads back what the windows show through Win32 messages. The controls are found by the names
// of their forms' control tables, the same generated tables the programs are built from.
//
//   WindowDriver wait-form [SECONDS]           the form window is shown (exit 1 if not)
//   WindowDriver gone-form [SECONDS]           no form window is left
//   WindowDriver text reader|composer NAME     prints the control's text (UTF-8)
//   WindowDriver direction reader|composer NAME prints the control's reading order, "rtl"
//                                              (WS_EX_RTLREADING and WS_EX_RIGHT) or "ltr"
//   WindowDriver focus reader|composer         prints the name of the control with the focus
//   WindowDriver click reader|composer NAME    clicks the control with the mouse
//   WindowDriver type TEXT                     types TEXT (UTF-8; "\n" presses Enter)
//   WindowDriver paste TEXT TIMES              pastes TEXT repeated TIMES times from the
//                                              clipboard (Ctrl+V); "\n" is a line break
//   WindowDriver key tab|shift-tab|enter|escape
//   WindowDriver close                         the form's close box (the system menu's Close)
//   WindowDriver box TITLE [SECONDS]           prints the text of the message box TITLE, presses OK
//   WindowDriver box-icon TITLE [SECONDS]      prints whether the message box TITLE carries an
//                                              icon as its window's ("icon", "icon 32x32" when
//                                              its size can be read, "no icon", "no icon (Wine)"
//                                              under Wine, which does not tell); leaves it open
//   WindowDriver no-box [SECONDS]              no message box or dialog turns up (one that
//                                              does is cancelled)
//   WindowDriver save-as PATH                  in the Save As dialog: prints the file type shown
//                                              and the name it opened on, then saves as PATH
//   WindowDriver cancel-save                   cancels the Save As dialog
//   WindowDriver layout reader|composer        prints the client area's size and position, and
//                                              every caption that does not fit its control
//   WindowDriver names reader|composer         prints whether the system keeps annotations,
//                                              then "NAME<tab>ACCESSIBLE NAME" for each box,
//                                              as a screen reader asks for it (MSAA's
//                                              AccessibleObjectFromWindow and get_accName)
//   WindowDriver hold PATH SECONDS             holds the file open for SECONDS, sharing reading
//                                              and writing but not the delete (prints "held")
//   WindowDriver watcher [SECONDS]             the reader's watcher (the message-only window
//                                              BriefletWatcher) is there (exit 1 if not)
//   WindowDriver watcher-gone [SECONDS]        no watcher is left
//   WindowDriver session-change EVENT          sends the watcher WM_WTSSESSION_CHANGE for this
//                                              session, EVENT unlock, lock, console-connect,
//                                              remote-connect or logoff, and returns once it has
//                                              been handled
//   WindowDriver checks-ended [SECONDS]        the watcher's checks have ended: no process it
//                                              started runs but one that shows a form
//   WindowDriver forms                         prints how many form windows are shown
//   WindowDriver minimize                      minimises the form window
//   WindowDriver front [SECONDS]               the form is restored and the foreground window
//                                              (exit 1, printing its state, if not)
#include "ComposerLayout.h"
#include "ReaderLayout.h"

#include "WideText.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <cstring>
#include <string>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <oleacc.h>
#include <tlhelp32.h>
#include <wtsapi32.h>

namespace {

constexpr wchar_t kFormClass[] = L"BriefletForm";
constexpr wchar_t kDialogClass[] = L"#32770";

void Print(std::wstring_view text)
{
    const std::string utf8 = Utf8FromWide(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "WindowDriver: %s\n", why.c_str());
    std::exit(1);
}

std::wstring Text(HWND window)
{
    std::wstring text(static_cast<size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    const LRESULT length = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// Polls every 50 ms until `found` gives a window or `seconds` pass.
template <class Find>
HWND WaitFor(Find found, double seconds)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        if (HWND window = found())
            return window;
        if (GetTickCount64() > end)
            return nullptr;
        Sleep(50);
    }
}

HWND FormWindow()
{
    HWND window = FindWindowW(kFormClass, nullptr);
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

HWND Form()
{
    HWND window = WaitFor(FormWindow, 10);
    if (window == nullptr)
        Fail("no form window");
    return window;
}

HWND Dialog(const std::wstring& title)
{
    HWND window = FindWindowW(kDialogClass, title.c_str());
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

// The message box titled `title` once it shows (within `seconds`); the driver fails without one.
HWND BoxTitled(const std::string& title, double seconds)
{
    const std::wstring wide = WideFromUtf8(title);
    HWND box = WaitFor([&] { return Dialog(wide); }, seconds);
    if (box == nullptr)
        Fail("no box titled " + title);
    Sleep(100);
    return box;
}

// Whether `window` has gone within `seconds`.
bool Closed(HWND window, double seconds)
{
    return WaitFor([window] { return IsWindow(window) ? nullptr : GetDesktopWindow(); }, seconds) != nullptr;
}

HWND AnyDialog()
{
    HWND window = FindWindowW(kDialogClass, nullptr);
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

const FormLayout& Layout(std::string_view form)
{
    if (form == "reader")
        return ReaderForm1::form;
    if (form == "composer")
        return ComposerForm1::form;
    Fail("no form " + std::string(form));
}

const ControlLayout& Named(const FormLayout& layout, std::string_view name)
{
    for (const ControlLayout& control : layout.controls) {
        if (name == control.name)
            return control;
    }
    Fail("no control " + std::string(name));
}

HWND Control(std::string_view form, std::string_view name)
{
    HWND control = GetDlgItem(Form(), Named(Layout(form), name).id);
    if (control == nullptr)
        Fail("no window for " + std::string(name));
    return control;
}

// The control with the keyboard focus in the thread of `window`, or nullptr.
HWND FocusedControl(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

// Keys go to the foreground window, which under a loaded X server changes some time after it is
// asked for: wait until it has, so that no key lands elsewhere.
void Bring(HWND window)
{
    SetForegroundWindow(window);
    WaitFor([window] { return GetForegroundWindow() == window ? window : nullptr; }, 5);
    Sleep(100);
}

void SendKey(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

void PressKey(WORD key, bool shift = false, WORD modifier = VK_SHIFT)
{
    if (shift)
        SendKey(modifier, false);
    SendKey(key, false);
    SendKey(key, true);
    if (shift)
        SendKey(modifier, true);
    Sleep(40);
}

// Puts `text` on the clipboard as Unicode text.
void SetClipboard(std::wstring_view text)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory == nullptr)
        Fail("no memory for the clipboard");
    auto* copy = static_cast<wchar_t*>(GlobalLock(memory));
    text.copy(copy, text.size());
    copy[text.size()] = L'\0';
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr))
        Fail("cannot open the clipboard");
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
        Fail("cannot set the clipboard");
    CloseClipboard();
}

void TypeCharacter(wchar_t c)
{
    INPUT input[2]{};
    for (INPUT& event : input) {
        event.type = INPUT_KEYBOARD;
        event.ki.wScan = c;
        event.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof input[0]);
    Sleep(40);
}

void ClickAt(HWND control)
{
    RECT box;
    GetWindowRect(control, &box);
    const int x = (box.left + box.right) / 2;
    const int y = (box.top + box.bottom) / 2;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input[3]{};
    for (INPUT& event : input) {
        event.type = INPUT_MOUSE;
        event.mi.dx = MulDiv(x, 65535, width - 1);
        event.mi.dy = MulDiv(y, 65535, height - 1);
    }
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, input, sizeof input[0]);
    Sleep(150);
}

void PressButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The prompt of a message box: its static text control.
std::wstring BoxText(HWND box)
{
    constexpr int prompt = 0xFFFF;
    HWND text = GetDlgItem(box, prompt);
    return text != nullptr ? Text(text) : std::wstring();
}

// Whether a window carries a big icon of its own, "icon", with its size when this process can
// read another's icon ("icon 32x32"), or "no icon" ("no icon (Wine)" under Wine, which tells
// another process no window's icon).
std::wstring IconSize(HWND window)
{
    const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
    // Wine answers WM_GETICON from another process with no icon, whatever the window holds.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (icon == nullptr)
        return wine ? L"no icon (Wine)" : L"no icon";
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return L"icon";
    BITMAP bitmap{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor != nullptr)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    const LONG height = info.hbmColor != nullptr ? bitmap.bmHeight : bitmap.bmHeight / 2;
    return L"icon " + std::to_wstring(bitmap.bmWidth) + L"x" + std::to_wstring(height);
}

// The file name box of the Save As dialog (edt1 in an old-style one, cmb13 in an Explorer one).
HWND FileNameBox(HWND dialog)
{
    constexpr int cmb13 = 0x47c;
    constexpr int edt1 = 0x480;
    HWND box = GetDlgItem(dialog, cmb13);
    if (box != nullptr) {
        HWND edit = FindWindowExW(box, nullptr, L"Edit", nullptr);
        return edit != nullptr ? edit : box;
    }
    return GetDlgItem(dialog, edt1);
}

std::wstring FileTypeShown(HWND dialog)
{
    constexpr int cmb1 = 0x470;
    HWND types = GetDlgItem(dialog, cmb1);
    const LRESULT selected = SendMessageW(types, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR)
        return L"(none)";
    wchar_t text[256] = L"";
    SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
    return text;
}

HWND SaveDialog()
{
    HWND dialog = WaitFor([] { return Dialog(L"Save As"); }, 10);
    if (dialog == nullptr)
        Fail("no Save As dialog");
    // Filled in as it is shown: wait until a file type is selected.
    WaitFor([dialog] { return FileTypeShown(dialog) != L"(none)" ? dialog : nullptr; }, 10);
    return dialog;
}

// The program's fonts are its own process's and cannot be selected here, so a caption is measured
// in the system's message font at the window's DPI: the largest the program uses, which it makes
// smaller only when a caption would not fit.
HFONT MessageFont(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    using ForDpiFunction = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    HMODULE user = GetModuleHandleW(L"user32.dll");
    const auto getDpi = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
    const auto forDpi = reinterpret_cast<ForDpiFunction>(
        reinterpret_cast<void*>(GetProcAddress(user, "SystemParametersInfoForDpi")));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (getDpi == nullptr || forDpi == nullptr || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, getDpi(window)))
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

bool CaptionFits(HWND control, const ControlLayout& layout, HFONT font)
{
    const std::wstring caption = WideFromUtf8(layout.caption);
    if (caption.empty() || (layout.kind != ControlKind::Label && layout.kind != ControlKind::Button))
        return true;
    HDC dc = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    RECT box;
    GetClientRect(control, &box);
    // A push button draws its caption inside its edge and its focus rectangle.
    const int inset = layout.kind == ControlKind::Button ? 2 * 3 : 0;
    const bool fits = extent.cx + inset <= box.right && metrics.tmHeight <= box.bottom;
    if (!fits)
        std::fprintf(stderr, "%s: text %ldx%ld in a box of %ldx%ld\n", layout.name, extent.cx + inset, metrics.tmHeight,
                     box.right, box.bottom);
    return fits;
}

void PrintLayout(std::string_view form)
{
    HWND window = Form();
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    HFONT font = MessageFont(window);
    wchar_t line[128];
    wsprintfW(line, L"client %dx%d at %d,%d", static_cast<int>(client.right), static_cast<int>(client.bottom),
              static_cast<int>(origin.x), static_cast<int>(origin.y));
    Print(line);
    for (const ControlLayout& layout : Layout(form).controls) {
        HWND control = GetDlgItem(window, layout.id);
        RECT box;
        GetWindowRect(control, &box);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
        wsprintfW(line, L"%s %d,%d %dx%d", WideFromUtf8(layout.name).c_str(), static_cast<int>(box.left),
                  static_cast<int>(box.top), static_cast<int>(box.right - box.left),
                  static_cast<int>(box.bottom - box.top));
        Print(line);
        if (!CaptionFits(control, layout, font))
            Print(L"clipped " + WideFromUtf8(layout.name) + L" (" + WideFromUtf8(layout.caption) + L")");
    }
}

// Whether this system keeps the names a program gives its controls through the annotation
// service (Dynamic Annotation, IAccPropServices), tried on a window of the driver's own.
bool AnnotationsKept()
{
    // As oleacc.h declares them (its import library and libuuid both define IID_IAccessible).
    constexpr CLSID services = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
    constexpr IID servicesInterface = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
    constexpr MSAAPROPID name = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
    IAccPropServices* annotations = nullptr;
    if (FAILED(CoCreateInstance(services, nullptr, CLSCTX_INPROC_SERVER, servicesInterface,
                                reinterpret_cast<void**>(&annotations))))
        return false;
    HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const bool kept = SUCCEEDED(annotations->SetHwndPropStr(probe, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                                            name, L"probe"));
    if (kept)
        annotations->ClearHwndProps(probe, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
    annotations->Release();
    DestroyWindow(probe);
    return kept;
}

// Each text box's accessible name: what a screen reader announces when the box gets the focus.
// The first line says whether the system keeps annotations at all ("annotations kept" or
// "annotations not kept").
void PrintNames(std::string_view form)
{
    HWND window = Form();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Print(AnnotationsKept() ? L"annotations kept" : L"annotations not kept");
    for (const ControlLayout& layout : Layout(form).controls) {
        if (layout.kind != ControlKind::LineEdit && layout.kind != ControlKind::TextBox)
            continue;
        std::wstring line = WideFromUtf8(layout.name) + L"\t";
        IAccessible* accessible = nullptr;
        HRESULT result = AccessibleObjectFromWindow(GetDlgItem(window, layout.id), static_cast<DWORD>(OBJID_CLIENT),
                                                    IID_IAccessible, reinterpret_cast<void**>(&accessible));
        if (SUCCEEDED(result)) {
            VARIANT self;
            VariantInit(&self);
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            BSTR name = nullptr;
            result = accessible->get_accName(self, &name);
            if (result == S_OK && name != nullptr)
                line += std::wstring(name, SysStringLen(name));
            else
                line += L"(no name)";
            SysFreeString(name);
            accessible->Release();
        } else {
            wchar_t error[64];
            wsprintfW(error, L"(no accessible object: 0x%08lx)", static_cast<unsigned long>(result));
            line += error;
        }
        Print(line);
    }
    CoUninitialize();
}

std::string FocusName(std::string_view form)
{
    HWND window = Form();
    HWND focus = FocusedControl(window);
    if (focus == nullptr)
        return "(none)";
    const int id = GetDlgCtrlID(focus);
    for (const ControlLayout& control : Layout(form).controls) {
        if (control.id == id && GetParent(focus) == window)
            return control.name;
    }
    return "(other)";
}

HWND Watcher()
{
    return FindWindowExW(HWND_MESSAGE, nullptr, L"BriefletWatcher", nullptr);
}

BOOL CALLBACK CountForm(HWND window, LPARAM count)
{
    wchar_t name[32];
    if (GetClassNameW(window, name, 32) != 0 && std::wstring_view(name) == kFormClass && IsWindowVisible(window))
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int FormCount()
{
    int count = 0;
    EnumWindows(CountForm, reinterpret_cast<LPARAM>(&count));
    return count;
}

// When the process `id` started; 0 when it cannot be told.
ULONGLONG StartTime(DWORD id)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr)
        return 0;
    FILETIME created{}, exited{}, kernel{}, user{};
    const BOOL known = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    return known ? (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime : 0;
}

// How many processes that the watcher started still run, leaving out the one that shows the form.
// A process is the watcher's when it is a Brieflet.exe that names the watcher as its parent and
// started after it: the parent's id of a process whose parent has ended may since have been
// given to the watcher.
int ChecksRunning(HWND watcher)
{
    DWORD parent = 0;
    GetWindowThreadProcessId(watcher, &parent);
    const ULONGLONG watchedSince = StartTime(parent);
    DWORD showing = 0;
    if (HWND form = FormWindow())
        GetWindowThreadProcessId(form, &showing);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        Fail("no snapshot of the processes");
    int running = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != showing && entry.th32ProcessID != parent &&
            _wcsicmp(entry.szExeFile, L"Brieflet.exe") == 0 && StartTime(entry.th32ProcessID) >= watchedSince)
            ++running;
    }
    CloseHandle(snapshot);
    return running;
}

std::wstring FormState(HWND form)
{
    if (form == nullptr)
        return L"no form";
    if (IsIconic(form))
        return L"minimised";
    return GetForegroundWindow() == form ? L"front" : L"behind";
}

double Seconds(int argc, wchar_t** argv, int at, double fallback)
{
    return argc > at ? _wtof(argv[at]) : fallback;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Texts are printed as they are, CR LF included; coordinates are the screen's own pixels.
    _setmode(_fileno(stdout), _O_BINARY);
    SetProcessDPIAware();
    if (argc < 2)
        Fail("no command");
    const std::string command = Utf8FromWide(argv[1]);
    auto argument = [&](int i) {
        if (argc <= i)
            Fail(command + ": too few arguments");
        return Utf8FromWide(argv[i]);
    };

    if (command == "wait-form") {
        return WaitFor(FormWindow, Seconds(argc, argv, 2, 10)) != nullptr ? 0 : 1;
    } else if (command == "gone-form") {
        const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(Seconds(argc, argv, 2, 10) * 1000);
        while (FindWindowW(kFormClass, nullptr) != nullptr) {
            if (GetTickCount64() > end)
                return 1;
            Sleep(50);
        }
    } else if (command == "text") {
        Print(Text(Control(argument(2), argument(3))));
    } else if (command == "direction") {
        const LONG_PTR style = GetWindowLongPtrW(Control(argument(2), argument(3)), GWL_EXSTYLE);
        const LONG_PTR both = WS_EX_RTLREADING | WS_EX_RIGHT;
        Print((style & both) == both ? L"rtl" : (style & both) == 0 ? L"ltr" : L"mixed");
    } else if (command == "focus") {
        Print(WideFromUtf8(FocusName(argument(2))));
    } else if (command == "click") {
        HWND control = Control(argument(2), argument(3));
        Bring(Form());
        ClickAt(control);
    } else if (command == "type") {
        HWND form = Form();
        Bring(form);
        const std::wstring typed = WideFromUtf8(argument(2));
        HWND box = FocusedControl(form);
        const std::wstring before = box != nullptr ? Text(box) : std::wstring();
        for (wchar_t c : typed) {
            if (c == L'\n')
                PressKey(VK_RETURN);
            else
                TypeCharacter(c);
        }
        // Keys are taken in the program's own time: the command ends once the box holds them, so
        // that the next one reads what was typed.
        if (box != nullptr && typed.find(L'\n') == std::wstring::npos) {
            WaitFor([&] {
                const std::wstring now = Text(box);
                return now != before && now.find(typed) != std::wstring::npos ? box : nullptr;
            }, 10);
        }
    } else if (command == "paste") {
        std::wstring unit;
        for (const wchar_t c : WideFromUtf8(argument(2)))
            unit += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
        std::wstring text;
        for (int i = std::atoi(argument(3).c_str()); i > 0; --i)
            text += unit;
        SetClipboard(text);
        HWND form = Form();
        Bring(form);
        HWND box = FocusedControl(form);
        const LRESULT before = box != nullptr ? SendMessageW(box, WM_GETTEXTLENGTH, 0, 0) : 0;
        PressKey('V', true, VK_CONTROL);
        // Ends once the box has taken the paste (or refused it: nothing changes for 30 s).
        if (box != nullptr)
            WaitFor([&] { return SendMessageW(box, WM_GETTEXTLENGTH, 0, 0) != before ? box : nullptr; }, 30);
    } else if (command == "key") {
        const std::string key = argument(2);
        HWND form = Form();
        Bring(form);
        HWND focus = FocusedControl(form);
        // Tab and Shift+Tab end once the focus has moved, so that the next command finds it there.
        const auto moved = [&] { return FocusedControl(form) != focus ? form : nullptr; };
        if (key == "tab") {
            PressKey(VK_TAB);
            WaitFor(moved, 10);
        } else if (key == "shift-tab") {
            PressKey(VK_TAB, true);
            WaitFor(moved, 10);
        } else if (key == "enter")
            PressKey(VK_RETURN);
        else if (key == "escape")
            PressKey(VK_ESCAPE);
        else
            Fail("no key " + key);
    } else if (command == "close") {
        PostMessageW(Form(), WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (command == "box") {
        HWND box = BoxTitled(argument(2), Seconds(argc, argv, 3, 10));
        Print(BoxText(box));
        PressButton(box, IDOK);
        Closed(box, 5);
    } else if (command == "box-icon") {
        HWND box = BoxTitled(argument(2), Seconds(argc, argv, 3, 10));
        // The box may still be setting itself up.
        WaitFor([&] { return SendMessageW(box, WM_GETICON, ICON_BIG, 0) != 0 ? box : nullptr; }, 2);
        Print(IconSize(box));
    } else if (command == "no-box") {
        HWND box = WaitFor(AnyDialog, Seconds(argc, argv, 2, 1));
        if (box != nullptr) {
            Print(L"unexpected box: " + Text(box) + L": " + BoxText(box));
            // Closed again, so that the cases after this one find the window they expect.
            PressButton(box, IDCANCEL);
            return 1;
        }
    } else if (command == "save-as") {
        HWND dialog = SaveDialog();
        Print(L"type " + FileTypeShown(dialog));
        HWND name = FileNameBox(dialog);
        Print(L"name " + Text(name));
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WideFromUtf8(argument(2)).c_str()));
        PressButton(dialog, IDOK);
        if (!Closed(dialog, 10))
            Fail("the Save As dialog stayed open");
    } else if (command == "cancel-save") {
        HWND dialog = SaveDialog();
        PressButton(dialog, IDCANCEL);
        if (!Closed(dialog, 10))
            Fail("the Save As dialog stayed open");
    } else if (command == "layout") {
        PrintLayout(argument(2));
    } else if (command == "names") {
        PrintNames(argument(2));
    } else if (command == "hold") {
        HANDLE file = CreateFileW(WideFromUtf8(argument(2)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            Fail("cannot open " + argument(2));
        Print(L"held\n");
        fflush(stdout);
        Sleep(static_cast<DWORD>(Seconds(argc, argv, 3, 10) * 1000));
        CloseHandle(file);
    } else if (command == "watcher") {
        return WaitFor(Watcher, Seconds(argc, argv, 2, 10)) != nullptr ? 0 : 1;
    } else if (command == "watcher-gone") {
        return WaitFor([] { return Watcher() == nullptr ? GetDesktopWindow() : nullptr; },
                       Seconds(argc, argv, 2, 10)) != nullptr ? 0 : 1;
    } else if (command == "session-change") {
        const std::string event = argument(2);
        WPARAM change = 0;
        if (event == "unlock")
            change = WTS_SESSION_UNLOCK;
        else if (event == "lock")
            change = WTS_SESSION_LOCK;
        else if (event == "console-connect")
            change = WTS_CONSOLE_CONNECT;
        else if (event == "remote-connect")
            change = WTS_REMOTE_CONNECT;
        else if (event == "logoff")
            change = WTS_SESSION_LOGOFF;
        else
            Fail("no session change " + event);
        HWND watcher = Watcher();
        if (watcher == nullptr)
            Fail("no watcher");
        DWORD session = 0;
        ProcessIdToSessionId(GetCurrentProcessId(), &session);
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(watcher, WM_WTSSESSION_CHANGE, change, static_cast<LPARAM>(session), SMTO_NORMAL,
                                10000, &result) == 0)
            Fail("the watcher did not take the session change");
    } else if (command == "checks-ended") {
        HWND watcher = Watcher();
        if (watcher == nullptr)
            Fail("no watcher");
        return WaitFor([watcher] { return ChecksRunning(watcher) == 0 ? watcher : nullptr; },
                       Seconds(argc, argv, 2, 20)) != nullptr ? 0 : 1;
    } else if (command == "forms") {
        Print(std::to_wstring(FormCount()));
    } else if (command == "minimize") {
        HWND form = Form();
        ShowWindowAsync(form, SW_MINIMIZE);
        if (WaitFor([form] { return IsIconic(form) ? form : nullptr; }, 10) == nullptr)
            Fail("the form was not minimised");
    } else if (command == "front") {
        HWND form = Form();
        if (WaitFor([form] { return FormState(form) == L"front" ? form : nullptr; }, Seconds(argc, argv, 2, 10)) ==
            nullptr) {
            Print(FormState(form));
            return 1;
        }
    } else {
        Fail("unknown command " + command);
    }
    return 0;
}
