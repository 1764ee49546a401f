#include "ServicesWin32.h"

#include "Failure.h"
#include "Prompts.h"
#include "WideText.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "WindowResources.h"

namespace {

std::wstring programTitle = WideFromUtf8(kReaderTitle);

// The program's icon at a size of the system's (SM_CXICON or SM_CXSMICON), from its own
// resources; shared, so never destroyed.
HICON ProgramIcon(int metric)
{
    const int size = GetSystemMetrics(metric);
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(BRIEFLET_ICON), IMAGE_ICON, size,
                                         size, LR_SHARED));
}

// The hook that hands the box being shown the program's icon (see ProgramBox).
HHOOK boxHook = nullptr;

LRESULT CALLBACK GiveBoxTheIcon(int code, WPARAM wParam, LPARAM lParam)
{
    // The first dialog to be set up on this thread after MessageBoxW is called is the box; it
    // gets the icon as soon as it is set up, before it is shown or activated.
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG && boxHook != nullptr) {
        SendMessageW(call->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXICON)));
        SendMessageW(call->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(ProgramIcon(SM_CXSMICON)));
        UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// MessageBoxW, the box carrying the program's icon: a box that no window owns (the report at
// start, "No message is waiting.") has a task-bar button and an Alt+Tab entry of its own, which
// would otherwise show the system's generic window icon. A box the program's window owns shares
// its window's button and gets the icon all the same.
void ProgramBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    boxHook = SetWindowsHookExW(WH_CALLWNDPROCRET, GiveBoxTheIcon, nullptr, GetCurrentThreadId());
    MessageBoxW(owner, text.c_str(), caption.c_str(), type);
    if (boxHook != nullptr) {
        UnhookWindowsHookEx(boxHook);
        boxHook = nullptr;
    }
}

} // namespace

void SetProgramTitle(std::string_view title)
{
    programTitle = WideFromUtf8(title);
}

void ShowMessageBox(HWND owner, std::string_view prompt, std::string_view title)
{
    const std::wstring caption = title.empty() ? programTitle : WideFromUtf8(title);
    ProgramBox(owner, WideFromUtf8(prompt), caption, MB_OK);
}

void ReportFailure(HWND owner, const Failure& failure)
{
    ProgramBox(owner, WideFromUtf8(Describe(failure, FailureLayout::Box)), programTitle, MB_OK | MB_ICONERROR);
}

void EndAtOnce(int exitStatus)
{
    // Nothing is held open between events, so there is nothing to tidy; leaving the message loop
    // instead would still deliver the messages already queued, a second click among them.
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(exitStatus));
}

std::string ControlText(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return Utf8FromWide(text);
}

void SetControlText(HWND control, std::string_view text)
{
    SetWindowTextW(control, WideFromUtf8(text).c_str());
}

void FollowTextDirection(HWND box)
{
    const int length = GetWindowTextLengthW(box);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(box, text.data(), length + 1)));
    bool rightToLeft = false;
    // In pieces: the first strong character is most often among the first few.
    constexpr size_t kPiece = 256;
    WORD types[kPiece];
    for (size_t at = 0; at < text.size(); at += kPiece) {
        const int count = static_cast<int>(std::min(kPiece, text.size() - at));
        if (!GetStringTypeW(CT_CTYPE2, text.data() + at, count, types))
            break;
        const WORD* strong = std::find_if(types, types + count,
                                          [](WORD type) { return type == C2_LEFTTORIGHT || type == C2_RIGHTTOLEFT; });
        if (strong != types + count) {
            rightToLeft = *strong == C2_RIGHTTOLEFT;
            break;
        }
    }
    const LONG_PTR style = GetWindowLongPtrW(box, GWL_EXSTYLE);
    const LONG_PTR wanted = rightToLeft ? style | WS_EX_RTLREADING | WS_EX_RIGHT : style & ~(WS_EX_RTLREADING | WS_EX_RIGHT);
    if (wanted == style)
        return;
    SetWindowLongPtrW(box, GWL_EXSTYLE, wanted);
    SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    InvalidateRect(box, nullptr, TRUE);
}
