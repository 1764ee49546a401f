#include "Form1Windows.h"

#include "Form1Layout.h"
#include "WindowResources.h"

#include "DropFile.h"
#include "Prompts.h"
#include "SaveTextFileWindows.h"
#include "ServicesWindows.h"
#include "WideText.h"

#include <commdlg.h>
#include <shlobj.h>
#include <winspool.h>

#include <algorithm>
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

// A known folder of the user's, when it is there; else empty.
std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) {
        const DWORD attributes = GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            folder = path;
    }
    CoTaskMemFree(path);
    return folder;
}

// Where the save dialog opens first in a run: the user's Documents folder, else the profile folder.
std::wstring FirstSaveFolder()
{
    std::wstring folder = KnownFolder(FOLDERID_Documents);
    return folder.empty() ? KnownFolder(FOLDERID_Profile) : folder;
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

// RichEdit keeps a few kilobytes for every paragraph it holds (under Wine: para, row and run
// records and the glyphs of each run), the EDIT a few dozen bytes for each line. A message of more
// lines than this goes into an EDIT, so that a drop file of millions of short or empty lines
// cannot exhaust the memory; any other goes into RichEdit, whose cost for each insertion does not
// grow with the text it already holds.
constexpr size_t kRichEditLines = 256 * 1024;

TextBoxControl MessageBoxFor(std::string_view text)
{
    // Every line break of a message text ends with LF, and RichEdit takes a lone LF as one too.
    const auto lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    return lines > kRichEditLines ? TextBoxControl::Edit : TextBoxControl::RichEdit;
}

} // namespace

Form1::Form1(TextBoxControl messageBox)
    : Form(form, BRIEFLET_BANNER_BITMAP, messageBox)
{
}

void Form1::PresentMessage(const PendingMessage& message)
{
    shown_ = PendingMessageView(message);
    SetControlText(Control(lblFrom), message.From);
    SetControlText(Control(lblTo), message.To);
    // A long text goes in while the window is already shown (TextFillWindows.h), from the
    // caller's text, which stays as it is while the window is up.
    fill_.Start(Control(Text1), shown_.Message);
    Show();
    fill_.Resume(Window());
}

void Form1::Timer(UINT_PTR id)
{
    if (id == EditFill::kTimer)
        fill_.Slice();
}

// Whatever the user does in the message box, it does on the whole text.
void Form1::Arriving(const MSG& message)
{
    if (!fill_.Filling() || message.hwnd != Control(Text1))
        return;
    const bool key = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN || message.message == WM_CHAR;
    const bool click = message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN
                       || message.message == WM_MBUTTONDOWN || message.message == WM_LBUTTONDBLCLK;
    if (key || click)
        fill_.Finish();
}

void Form1::Clicked(int id)
{
    // Each command acts on the whole message: a long one still being put in goes in first.
    fill_.Finish();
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
    dialog.lpstrFilter = L"All Files (*.*)\0*.*\0Text Files (*.txt)\0*.txt\0";
    dialog.nFilterIndex = 2;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = kLongestPath;
    // The first time in a run in the user's Documents; after that on the name chosen last.
    const std::wstring firstFolder = CommonDialog1FileName_.empty() ? FirstSaveFolder() : std::wstring();
    if (!firstFolder.empty())
        dialog.lpstrInitialDir = firstFolder.c_str();
    // No overwrite question and no default extension: a name is used exactly as it is given,
    // and a taken one is refused below.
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

    const std::string path = Utf8FromWide(CommonDialog1FileName_);
    if (FileExists(path)) {
        ShowMessageBox(Window(), kFileAlreadyExistsPrompt);
        return;
    }
    SaveTextFile(Window(), fill_, path);
}

void Form1::Command3_Click()
{
    const auto deleted = DeleteShownMessage(shown_, MessageFilePath);
    if (!deleted) {
        ReportFailure(Window(), deleted.error());
        EndAtOnce(1);
    }
    EndAtOnce(0);
}

int RunReaderWindow(const PendingMessage& message)
{
    Form1 window(MessageBoxFor(message.Message));
    window.PresentMessage(message);
    // Ends here only through the close box, which leaves the message for the next start.
    return window.Run();
}
