#include "ServicesWin32.h"

#include "Failure.h"
#include "WideText.h"

#include <cstdio>

namespace {

std::wstring programTitle = L"Brieflet";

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

std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::wstring AsOneLine(std::wstring_view text)
{
    std::wstring joined;
    joined.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            continue;  // the LF that follows becomes the space
        const bool endsALine = c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f' || c == L'\u0085' ||
                               c == L'\u2028' || c == L'\u2029';
        joined += endsALine ? L' ' : c;
    }
    return joined;
}
