#include "FormWin32.h"

#include "FontFit.h"
#include "LineBreaks.h"
#include "ServicesWin32.h"
#include "WindowResources.h"
#include "WideText.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <commctrl.h>

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = 0;
constexpr UINT kDesignDpi = 96;
// A label names the box below it when it ends at most a line of text above the box.
constexpr int kLineTwips = 240;
// The annotation service and the name property, as oleacc.h declares them; defined here so that
// only ole32 is linked, not oleacc's import library, which defines IID_IAccessible once more.
constexpr CLSID kAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kIAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr MSAAPROPID kAccessibleName = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

// Room a push button needs around its caption, per side, in pixels at 96 DPI.
constexpr int kButtonMarginX = 8;
constexpr int kButtonMarginY = 4;

HINSTANCE Instance()
{
    return GetModuleHandleW(nullptr);
}

// The per-monitor DPI functions came with Windows 10; older systems and older Wine have only the
// system DPI, which is then every window's.
template <class Function>
Function UserFunction(const char* name)
{
    FARPROC address = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

UINT SystemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

UINT WindowDpi(HWND window)
{
    static const auto getDpiForWindow = UserFunction<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi != 0)
            return dpi;
    }
    return SystemDpi();
}

void AdjustForDpi(RECT& rect, UINT dpi)
{
    static const auto adjust = UserFunction<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    if (adjust == nullptr || !adjust(&rect, kWindowStyle, FALSE, kWindowExStyle, dpi))
        AdjustWindowRectEx(&rect, kWindowStyle, FALSE, kWindowExStyle);
}

// The system's message font, sized for `dpi`.
LOGFONTW MessageFont(UINT dpi)
{
    static const auto forDpi = UserFunction<BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT)>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return metrics.lfMessageFont;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
                                                static_cast<int>(SystemDpi()));
        return metrics.lfMessageFont;
    }
    LOGFONTW fallback{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof fallback, &fallback);
    return fallback;
}

int Pixels(int twips, UINT dpi)
{
    return MulDiv(twips, static_cast<int>(dpi), kTwipsPerInch);
}

int Scaled(int designPixels, UINT dpi)
{
    return MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi);
}

void RegisterFormClass(WNDPROC procedure)
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = Instance();
    // Icon 1 of the program's resources: the envelope both programs share.
    type.hIcon = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(BRIEFLET_ICON), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                               GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    type.hIconSm = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(BRIEFLET_ICON), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                 LR_DEFAULTCOLOR));
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.lpszClassName = kFormClassName;
    RegisterClassExW(&type);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    registered = true;
}

struct ControlClass {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};

ControlClass ClassFor(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Label:
        // One line, clipped to the box; an "&" is shown, never taken for an access key.
        return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0};
    case ControlKind::Picture:
        // The box keeps its size (a plain SS_BITMAP would take the bitmap's); the painting is
        // ours, from the top-left corner.
        return {L"STATIC", SS_BITMAP | SS_REALSIZECONTROL, 0};
    case ControlKind::LineEdit:
        return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::TextBox:
        return {L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::Button:
        return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0};
    }
    return {L"STATIC", 0, 0};
}

CaptionBox::Kind CaptionKind(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Label:
        return CaptionBox::Kind::Label;
    case ControlKind::Button:
        return CaptionBox::Kind::Button;
    default:
        return CaptionBox::Kind::Other;
    }
}

// The wide-character API's text and LineBreaks' UTF-16: the same code units.
std::u16string Utf16(std::wstring_view text)
{
    return {text.begin(), text.end()};
}

std::wstring Wide(std::u16string_view text)
{
    return {text.begin(), text.end()};
}

} // namespace

Form::Form(const FormLayout& layout, int banner)
    : layout_(layout)
    , banner_(banner)
{
    RegisterFormClass(Procedure);
    background_ = Brush(layout_.background);
    bannerBitmap_ = static_cast<HBITMAP>(LoadImageW(Instance(), MAKEINTRESOURCEW(banner_), IMAGE_BITMAP, 0, 0,
                                                    LR_CREATEDIBSECTION));
    bannerBitmap2x_ = static_cast<HBITMAP>(LoadImageW(Instance(), MAKEINTRESOURCEW(banner_ + 1), IMAGE_BITMAP, 0, 0,
                                                      LR_CREATEDIBSECTION));
    CreateWindowExW(kWindowExStyle, kFormClassName, WideFromUtf8(layout_.caption).c_str(), kWindowStyle, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance(), this);
    if (window_ == nullptr) {
        std::fprintf(stderr, "cannot create the window (error %lu)\n", GetLastError());
        return;
    }
    CreateControls();
    NameBoxes();
    Lay(WindowDpi(window_), nullptr);
}

Form::~Form()
{
    if (annotations_ != nullptr) {
        for (HWND box : namedBoxes_) {
            const MSAAPROPID name = kAccessibleName;
            annotations_->ClearHwndProps(box, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
        }
        annotations_->Release();
    }
    if (comStarted_)
        CoUninitialize();
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (font_ != nullptr)
        DeleteObject(font_);
    if (bannerBitmap_ != nullptr)
        DeleteObject(bannerBitmap_);
    if (bannerBitmap2x_ != nullptr)
        DeleteObject(bannerBitmap2x_);
    for (HBRUSH brush : brushes_)
        DeleteObject(brush);
}

void Form::CreateControls()
{
    // The form lists its controls from the bottom of the stacking order up; each one is raised
    // above those before it, so overlapping edges lie as in the form.
    for (const ControlLayout& control : layout_.controls) {
        const ControlClass type = ClassFor(control.kind);
        HWND handle = CreateWindowExW(type.exStyle, type.name, WideFromUtf8(control.caption).c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | type.style, 0, 0, 0, 0, window_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), Instance(), nullptr);
        if (control.kind == ControlKind::LineEdit || control.kind == ControlKind::TextBox)
            SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);  // no limit of our own
        if (control.kind == ControlKind::LineEdit)
            SetWindowSubclass(handle, LineProcedure, 1, 0);
        if (control.kind == ControlKind::Picture) {
            SendMessageW(handle, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bannerBitmap_));
            SetWindowSubclass(handle, PictureProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
        }
        SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// The label that names a box: a caption ending in ":" on the box's row to its left ("From:"), or
// else the one just above it ("Message:").
static const ControlLayout* CaptionOf(const FormLayout& layout, const ControlLayout& box)
{
    const ControlLayout* beside = nullptr;
    const ControlLayout* above = nullptr;
    for (const ControlLayout& label : layout.controls) {
        const std::string_view caption = label.caption;
        if (label.kind != ControlKind::Label || !caption.ends_with(':'))
            continue;
        const bool sameRow = label.top < box.top + box.height && label.top + label.height > box.top;
        const bool sameColumn = label.left < box.left + box.width && label.left + label.width > box.left;
        if (sameRow && label.left < box.left && (beside == nullptr || label.left > beside->left))
            beside = &label;
        else if (sameColumn && label.top < box.top && label.top + label.height + kLineTwips >= box.top &&
                 (above == nullptr || label.top > above->top))
            above = &label;
    }
    return beside != nullptr ? beside : above;
}

// A screen reader names a box after the label just above it in the stacking order (MSAA's rule
// for a control without a text of its own), and the form stacks its labels beneath the boxes so
// that "Message:" does not hide the message box's border. So each box is named after its label,
// without the colon, through the system's annotation service (Dynamic Annotation, oleacc's IAccPropServices), and
// the stacking and tab order stay as the form has them.
void Form::NameBoxes()
{
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comStarted_ = SUCCEEDED(started);
    if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                                reinterpret_cast<void**>(&annotations_)))) {
        annotations_ = nullptr;
        return;
    }
    for (const ControlLayout& box : layout_.controls) {
        if (box.kind != ControlKind::LineEdit && box.kind != ControlKind::TextBox)
            continue;
        const ControlLayout* label = CaptionOf(layout_, box);
        if (label == nullptr)
            continue;
        HWND handle = Control(box.id);
        // The caption without its colon ("From", "Message"), as the Qt windows name their boxes.
        std::string_view name = label->caption;
        name.remove_suffix(1);
        if (SUCCEEDED(annotations_->SetHwndPropStr(handle, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                                   kAccessibleName, WideFromUtf8(name).c_str())))
            namedBoxes_.push_back(handle);
    }
}

// Places the controls and the client area at `dpi`: the client area's corner at its screen
// position in twips, or where the system suggests after a move to another monitor.
void Form::Lay(UINT dpi, const RECT* suggested)
{
    dpi_ = dpi;
    for (const ControlLayout& control : layout_.controls) {
        MoveWindow(Control(control.id), Pixels(control.left, dpi), Pixels(control.top, dpi),
                   Pixels(control.width, dpi), Pixels(control.height, dpi), FALSE);
    }
    FitFont(dpi);
    for (const ControlLayout& control : layout_.controls) {
        if (control.kind != ControlKind::Picture)
            SendMessageW(Control(control.id), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    RECT frame;
    if (suggested != nullptr) {
        frame = *suggested;
    } else {
        frame.left = Pixels(kWindowLeftTwips, dpi);
        frame.top = Pixels(kWindowTopTwips, dpi);
        frame.right = frame.left + Pixels(layout_.width, dpi);
        frame.bottom = frame.top + Pixels(layout_.height, dpi);
        AdjustForDpi(frame, dpi);
    }
    SetWindowPos(window_, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
}

// The controls keep their sizes whatever the font, so the message font is used at the largest
// size, no larger than its own, at which every fixed caption fits its box (FontFit.h).
void Form::FitFont(UINT dpi)
{
    const LOGFONTW base = MessageFont(dpi);
    auto font = [&](double points) {
        LOGFONTW wanted = base;
        wanted.lfHeight = -static_cast<LONG>(std::lround(points * dpi / 72.0));
        return CreateFontIndirectW(&wanted);
    };
    std::vector<CaptionBox> controls;
    for (const ControlLayout& control : layout_.controls) {
        controls.push_back({CaptionKind(control.kind), control.caption, Pixels(control.left, dpi),
                            Pixels(control.top, dpi), Pixels(control.width, dpi), Pixels(control.height, dpi)});
    }
    HDC dc = GetDC(window_);
    const MeasureText measure = [&](const std::string& text, double points) {
        HFONT trial = font(points);
        HGDIOBJ previous = SelectObject(dc, trial);
        const std::wstring wide = WideFromUtf8(text);
        SIZE extent{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        DeleteObject(trial);
        return TextExtent{static_cast<int>(extent.cx), static_cast<int>(metrics.tmHeight)};
    };
    const ButtonMargins margins{Scaled(kButtonMarginX, dpi), Scaled(kButtonMarginY, dpi)};
    const double points = FittedPoints(controls, margins, std::abs(base.lfHeight) * 72.0 / dpi, measure);
    ReleaseDC(window_, dc);
    if (font_ != nullptr)
        DeleteObject(font_);
    font_ = font(points);
}

void Form::Show()
{
    if (window_ == nullptr)
        return;
    lastFocus_ = Control(layout_.tabOrder.front());
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetFocus(lastFocus_);
}

int Form::Run()
{
    if (window_ == nullptr)
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (HandleKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

// The form's own keyboard; true when the key is dealt with. Message boxes and the save dialog
// run their own loops, so only keys for this window come here.
bool Form::HandleKey(const MSG& message)
{
    if (message.message != WM_KEYDOWN || (message.hwnd != window_ && !IsChild(window_, message.hwnd)))
        return false;
    const ControlLayout* focused = Find(GetFocus());
    switch (message.wParam) {
    case VK_TAB:
        MoveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    case VK_RETURN:
        if (focused != nullptr && focused->kind == ControlKind::TextBox)
            return false;  // a new line
        if (focused != nullptr && focused->kind == ControlKind::Button)
            Clicked(focused->id);
        return true;
    case VK_ESCAPE:
        return true;
    default:
        return false;
    }
}

void Form::MoveFocus(bool backwards)
{
    const auto order = layout_.tabOrder;
    const int count = static_cast<int>(order.size());
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (Control(order[static_cast<size_t>(i)]) == GetFocus())
            at = i;
    }
    for (int step = 1; step <= count; ++step) {
        const int next = at < 0 ? (backwards ? count - step : step - 1)
                                : ((at + (backwards ? -step : step)) % count + count) % count;
        const int id = order[static_cast<size_t>(next)];
        HWND control = Control(id);
        if (control == nullptr || !IsWindowEnabled(control) || !IsWindowVisible(control))
            continue;
        SetFocus(control);
        // A single-line box is entered with its text selected, as on every system.
        const ControlLayout* layout = Find(control);
        if (layout != nullptr && layout->kind == ControlKind::LineEdit)
            SendMessageW(control, EM_SETSEL, 0, -1);
        return;
    }
}

const ControlLayout* Form::Find(HWND control) const
{
    if (control == nullptr || GetParent(control) != window_)
        return nullptr;
    const int id = GetDlgCtrlID(control);
    for (const ControlLayout& layout : layout_.controls) {
        if (layout.id == id)
            return &layout;
    }
    return nullptr;
}

HBRUSH Form::Brush(long colour)
{
    if (colour == kSystemWindowColour)
        return GetSysColorBrush(COLOR_WINDOW);
    for (size_t i = 0; i < brushColours_.size(); ++i) {
        if (brushColours_[i] == colour)
            return brushes_[i];
    }
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(colour));
    brushes_.push_back(brush);
    brushColours_.push_back(colour);
    return brush;
}

void Form::PaintPicture(HWND picture, HDC dc)
{
    const ControlLayout* layout = Find(picture);
    RECT box;
    GetClientRect(picture, &box);
    FillRect(dc, &box, Brush(layout != nullptr ? layout->background : kSystemWindowColour));
    // At 192 DPI and more the banner drawn at twice the size (the next resource after the
    // banner's), whose pixels are half the form's.
    const bool twice = dpi_ >= 2 * kDesignDpi && bannerBitmap2x_ != nullptr;
    HBITMAP banner = twice ? bannerBitmap2x_ : bannerBitmap_;
    BITMAP bitmap{};
    if (banner == nullptr || GetObjectW(banner, sizeof bitmap, &bitmap) == 0)
        return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, banner);
    // Its natural size: its pixels are the form's, 15 twips each, like the box's.
    const int width = twice ? MulDiv(bitmap.bmWidth, static_cast<int>(dpi_), static_cast<int>(2 * kDesignDpi)) : Scaled(bitmap.bmWidth, dpi_);
    const int height = twice ? MulDiv(bitmap.bmHeight, static_cast<int>(dpi_), static_cast<int>(2 * kDesignDpi)) : Scaled(bitmap.bmHeight, dpi_);
    if (width == bitmap.bmWidth && height == bitmap.bmHeight) {
        BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
    } else {
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, 0, 0, width, height, source, 0, 0, bitmap.bmWidth, bitmap.bmHeight, SRCCOPY);
    }
    SelectObject(source, previous);
    DeleteDC(source);
}

// A single-line box would keep only the first line of what is pasted; every line is kept, joined
// by spaces.
LRESULT CALLBACK Form::LineProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_PASTE) {
        if (IsClipboardFormatAvailable(CF_UNICODETEXT) && OpenClipboard(box)) {
            std::wstring pasted;
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                    pasted = text;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
            SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Wide(AsOneLine(Utf16(pasted))).c_str()));
        }
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(box, LineProcedure, 1);
    return DefSubclassProc(box, message, wParam, lParam);
}

// Whatever else puts a line break into a single-line box (an input method, another program's
// WM_SETTEXT) gets the same treatment once the text has changed.
void Form::KeepOneLine(HWND box)
{
    const int length = GetWindowTextLengthW(box);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(box, text.data(), length + 1)));
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::size_t caret = end;
    const std::wstring joined = Wide(AsOneLine(Utf16(text), &caret));
    if (joined == text)
        return;
    SetWindowTextW(box, joined.c_str());
    SendMessageW(box, EM_SETSEL, caret, caret);
}

LRESULT CALLBACK Form::PictureProcedure(HWND picture, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR form)
{
    auto* self = reinterpret_cast<Form*>(form);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(picture, &paint);
        self->PaintPicture(picture, dc);
        EndPaint(picture, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:
        self->PaintPicture(picture, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(picture, PictureProcedure, 1);
        break;
    }
    return DefSubclassProc(picture, message, wParam, lParam);
}

LRESULT CALLBACK Form::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(window, message, wParam, lParam);
}

LRESULT Form::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window_, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, background_);
        return 1;
    }
    case WM_CTLCOLORSTATIC: {
        const ControlLayout* control = Find(reinterpret_cast<HWND>(lParam));
        const long colour = control != nullptr ? control->background : layout_.background;
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The form's own text colour on its own background, whatever the theme.
        SetTextColor(dc, layout_.text == kSystemWindowTextColour ? GetSysColor(COLOR_WINDOWTEXT)
                                                                  : static_cast<COLORREF>(layout_.text));
        SetBkColor(dc, colour == kSystemWindowColour ? GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(colour));
        return reinterpret_cast<LRESULT>(Brush(colour));
    }
    case WM_COMMAND: {
        const ControlLayout* control = Find(reinterpret_cast<HWND>(lParam));
        if (control != nullptr && control->kind == ControlKind::Button && HIWORD(wParam) == BN_CLICKED)
            Clicked(control->id);
        if (control != nullptr && control->kind == ControlKind::LineEdit && HIWORD(wParam) == EN_CHANGE)
            KeepOneLine(reinterpret_cast<HWND>(lParam));
        if (control != nullptr && (control->kind == ControlKind::LineEdit || control->kind == ControlKind::TextBox) &&
            HIWORD(wParam) == EN_CHANGE)
            FollowTextDirection(reinterpret_cast<HWND>(lParam));
        return 0;
    }
    case WM_ACTIVATE:
        // The focus leaves with the window and comes back to the same control.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (Find(focus) != nullptr)
                lastFocus_ = focus;
        } else if (!HIWORD(wParam)) {
            SetFocus(lastFocus_ != nullptr ? lastFocus_ : Control(layout_.tabOrder.front()));
        }
        return 0;
    case WM_DPICHANGED:
        Lay(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
