#pragma once
// A top-level window built from a form's control table (FormLayout.h) with plain Win32 controls:
// its client area placed and sized in twips at the window's own DPI, the system's message font
// fitted so that no caption clips, the form's background, a banner bitmap that is cut off by its
// box, and the keyboard of the form: Tab and Shift+Tab follow the tab order, Enter presses the
// focused button and starts a new line in a multi-line box, and Enter elsewhere and Esc press
// nothing (no button is a default or cancel button). A single-line box holds one line: line
// breaks pasted or put into it become spaces. A multi-line box is the system's EDIT. What a
// button does is the subclass's.

#include "FormLayout.h"

#include <vector>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <oleacc.h>

// The window class of every form: the reader's and the composer's windows alike.
inline constexpr wchar_t kFormClassName[] = L"BriefletForm";

class Form {
public:
    // `banner` is the bitmap resource the picture box shows, `banner` + 1 the same drawn at twice
    // the size, shown at 192 DPI and more. The window is created hidden.
    Form(const FormLayout& layout, int banner);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND Window() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }
    // The dots per inch the window is laid out for.
    UINT Dpi() const { return dpi_; }

    // Shows the window modeless, the focus in the first control of the tab order.
    void Show();
    // Runs the program's message loop until the window is closed; returns 0.
    int Run();

protected:
    // A button was pressed (clicked, Space or Enter on it).
    virtual void Clicked(int id) = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK LineProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR);
    static LRESULT CALLBACK PictureProcedure(HWND picture, UINT message, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR, DWORD_PTR form);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void NameBoxes();
    void Lay(UINT dpi, const RECT* suggested);
    void FitFont(UINT dpi);
    bool HandleKey(const MSG& message);
    void MoveFocus(bool backwards);
    void PaintPicture(HWND picture, HDC dc);
    static void KeepOneLine(HWND box);
    const ControlLayout* Find(HWND control) const;
    HBRUSH Brush(long colour);

    const FormLayout& layout_;
    int banner_;
    HWND window_ = nullptr;
    HBITMAP bannerBitmap_ = nullptr;
    HBITMAP bannerBitmap2x_ = nullptr;  // the same banner drawn at twice the size, for 192 DPI and more
    HFONT font_ = nullptr;
    HBRUSH background_ = nullptr;
    std::vector<HBRUSH> brushes_;
    std::vector<long> brushColours_;
    HWND lastFocus_ = nullptr;
    UINT dpi_ = 96;
    bool comStarted_ = false;
    IAccPropServices* annotations_ = nullptr;  // the boxes' names (see NameBoxes)
    std::vector<HWND> namedBoxes_;
};
