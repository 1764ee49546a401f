#include "Form1Win32.h"

#include "Form1Layout.h"
#include "WindowResources.h"

#include "LineBreaks.h"
#include "LongLines.h"
#include "Prompts.h"
#include "ReaderCommands.h"
#include "ReaderWindowSessionWin32.h"
#include "ServicesWin32.h"
#include "WideText.h"

#include <commdlg.h>
#include <shlobj.h>
#include <winspool.h>

#include <cstdio>
#include <vector>

using namespace ReaderForm1;

namespace {

// Long enough for any path the dialog can return.
constexpr DWORD kLongestPath = 32768;

std::wstring DefaultPrinter()
{
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0)
        return {};
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size))
        return {};
    name.resize(wcslen(name.c_str()));
    return name;
}

// A known folder of the user's, as the system names it; empty when it has none.
std::string KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = Utf8FromWide(path);
    CoTaskMemFree(path);
    return folder;
}

// The save dialog's rows (kSaveFilters) as the dialog takes them: each description and pattern
// ended by a NUL, and one NUL more at the end (the string's own).
std::wstring SaveFilters()
{
    std::wstring filters;
    for (const FileFilter& filter : kSaveFilters) {
        filters += WideFromUtf8(filter.description) + L'\0';
        filters += WideFromUtf8(filter.pattern) + L'\0';
    }
    return filters;
}

// The client area as it stands on screen, in 32-bit pixels, top row first.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    BITMAPINFO info{};
};

Capture CaptureClientArea(HWND window)
{
    Capture capture;
    RECT client;
    GetClientRect(window, &client);
    capture.width = client.right;
    capture.height = client.bottom;
    if (capture.width <= 0 || capture.height <= 0)
        return capture;
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);

    BITMAPINFOHEADER& header = capture.info.bmiHeader;
    header.biSize = sizeof header;
    header.biWidth = capture.width;
    header.biHeight = -capture.height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;

    HDC screen = GetDC(window);
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(screen, &capture.info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (image != nullptr) {
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ previous = SelectObject(memory, image);
        if (BitBlt(memory, 0, 0, capture.width, capture.height, screen, 0, 0, SRCCOPY)) {
            GdiFlush();
            const auto* first = static_cast<const unsigned char*>(bits);
            capture.pixels.assign(first, first + static_cast<size_t>(capture.width) * capture.height * 4);
        }
        SelectObject(memory, previous);
        DeleteDC(memory);
        DeleteObject(image);
    }
    ReleaseDC(window, screen);
    return capture;
}

} // namespace

Form1::Form1()
    : Form(form, BRIEFLET_BANNER_BITMAP)
{
}

void Form1::PresentMessage(const PendingMessage& message)
{
    shown_ = PendingMessageView(message);
    SetControlText(Control(lblFrom), message.From);
    SetControlText(Control(lblTo), message.To);
    SetControlText(Control(Text1), WithLineCuts(message.Message));
    // A box given its text tells no change (EN_CHANGE) for it.
    FollowTextDirection(Control(Text1));
    Show();
}

void Form1::Clicked(int id)
{
    switch (id) {
    case Command1:
        Command1_Click();
        break;
    case Command2:
        Command2_Click();
        break;
    case Command3:
        Command3_Click();
        break;
    }
}

void Form1::Command1_Click()
{
    if (!PrintClientArea())
        ShowMessageBox(Window(), kPrinterErrorPrompt);
}

// The client area as it stands on screen, at its size on screen, on the default printer, with no
// dialog. Every step that can fail counts as no usable printer.
bool Form1::PrintClientArea()
{
    const std::wstring printerName = DefaultPrinter();
    if (printerName.empty())
        return false;
    // Taken first, while nothing but the window itself is in front of it.
    const Capture capture = CaptureClientArea(Window());
    if (capture.pixels.empty())
        return false;
    HDC printer = CreateDCW(L"WINSPOOL", printerName.c_str(), nullptr, nullptr);
    if (printer == nullptr)
        return false;

    const std::wstring title = WideFromUtf8(form.caption);
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = title.c_str();
    bool printed = false;
    if (StartDocW(printer, &document) > 0) {
        const UINT screenDpi = Dpi();
        const int width = MulDiv(capture.width, GetDeviceCaps(printer, LOGPIXELSX), static_cast<int>(screenDpi));
        const int height = MulDiv(capture.height, GetDeviceCaps(printer, LOGPIXELSY), static_cast<int>(screenDpi));
        printed = StartPage(printer) > 0;
        printed = printed && StretchDIBits(printer, 0, 0, width, height, 0, 0, capture.width, capture.height,
                                           capture.pixels.data(), &capture.info, DIB_RGB_COLORS, SRCCOPY) > 0;
        printed = EndPage(printer) > 0 && printed;
        if (printed)
            printed = EndDoc(printer) > 0;
        else
            AbortDoc(printer);
    }
    DeleteDC(printer);
    return printed;
}

void Form1::Command2_Click()
{
    std::vector<wchar_t> name(kLongestPath, L'\0');
    CommonDialog1FileName_.copy(name.data(), name.size() - 1);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Window();
    const std::wstring filters = SaveFilters();
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = kPreselectedFilter + 1;  // counted from 1
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = kLongestPath;
    // The first time in a run in the user's Documents; after that on the name chosen last.
    const std::wstring firstFolder = CommonDialog1FileName_.empty()
        ? WideFromUtf8(FirstSaveFolder({KnownFolder(FOLDERID_Documents), KnownFolder(FOLDERID_Profile)}))
        : std::wstring();
    if (!firstFolder.empty())
        dialog.lpstrInitialDir = firstFolder.c_str();
    // No overwrite question and no default extension: a name is used exactly as it is given,
    // and a taken one is refused (SaveMessageText).
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&dialog)) {
        const DWORD error = CommDlgExtendedError();
        if (error == 0)
            return;  // cancelled: nothing happens
        char reason[64];
        std::snprintf(reason, sizeof reason, "The save dialog failed with error 0x%04lx", error);
        ReportFailure(Window(), Failure{"choose a file name to save", Utf8FromWide(CommonDialog1FileName_), reason});
        EndAtOnce(1);
    }
    CommonDialog1FileName_ = name.data();
    // The box's text as it stands, the user's changes included, without the cuts of its long lines.
    const std::string text = WithCrLf(WithoutLineCuts(ControlText(Control(Text1))));
    const Prompt saved = SaveMessageText(text, Utf8FromWide(CommonDialog1FileName_));
    ShowMessageBox(Window(), saved.text, saved.title);
}

void Form1::Command3_Click()
{
    Failure failure;
    const int status = DeleteShownMessageStatus(shown_, failure);
    if (status != 0)
        ReportFailure(Window(), failure);
    EndAtOnce(status);
}

int RunReaderWindow(const PendingMessage& message)
{
    Form1 window;
    // How other starts of this session find the window (ReaderWindowSessionWin32.h); it goes
    // with the window.
    SetPropW(window.Window(), kReaderWindowProperty, reinterpret_cast<HANDLE>(1));
    window.PresentMessage(message);
    // Ends here only through the close box, which leaves the message for the next start.
    return window.Run();
}
