#include "ServicesWin32.h"

#include "Failure.h"
#include "Prompts.h"
#include "WideText.h"

#include <cstdio>

namespace {

std::wstring programTitle = WideFromUtf8(kReaderTitle);

} // namespace

void SetProgramTitle(std::string_view title)
{
    programTitle = WideFromUtf8(title);
}

void ShowMessageBox(HWND owner, std::string_view prompt, std::string_view title)
{
    const std::wstring caption = title.empty() ? programTitle : WideFromUtf8(title);
    MessageBoxW(owner, WideFromUtf8(prompt).c_str(), caption.c_str(), MB_OK);
}

void ReportFailure(HWND owner, const Failure& failure)
{
    MessageBoxW(owner, WideFromUtf8(Describe(failure, FailureLayout::Box)).c_str(), programTitle.c_str(),
                MB_OK | MB_ICONERROR);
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
