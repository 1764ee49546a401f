#pragma once
// A window's control table as its form file gives it: names, kinds, captions, geometry in twips,
// the tab order and the background. The Windows build generates one such table from each .ui
// file (cmake/FormLayout.cmake), so both window layers stand on the same numbers.

#include <cstddef>
#include <span>

enum class ControlKind {
    Label,    // a caption, clipped to its box
    Picture,  // a bitmap, drawn from the top-left corner and cut off by its box
    LineEdit, // a single-line text box
    TextBox,  // a multi-line text box that wraps, with a vertical scroll bar
    Button,   // a command button
};

// 0x00BBGGRR, as Windows writes colours, or the system's colour for a window's background or text.
constexpr long kSystemWindowColour = -1;
constexpr long kSystemWindowTextColour = -2;

// Where both windows stand: the client area's top-left corner, in twips from the screen's.
// A form cannot place a top-level window, so this is kept here, for every window layer.
constexpr int kWindowLeftTwips = 2520;
constexpr int kWindowTopTwips = 540;

struct ControlLayout {
    const char* name;     // the control's name in the form (UTF-8)
    int id;               // its window identifier
    ControlKind kind;
    const char* caption;  // UTF-8; "" for none
    int left, top, width, height;  // twips within the client area
    long background;
};

struct FormLayout {
    const char* caption;
    int width, height;  // the client area, twips
    long background;
    long text;          // the labels' text
    std::span<const ControlLayout> controls;  // bottom of the stacking order first, as in the form
    std::span<const int> tabOrder;            // ids, first to take the focus first
};

// 15 twips to the pixel at 96 dots per inch: Qt's device-independent pixel, and a Win32 pixel at
// 100 % scale. (cmake/FormLayout.cmake turns the forms' pixels into twips by the same factor.)
constexpr int kTwipsPerPixel = 15;
constexpr int kTwipsPerInch = 1440;
static_assert(kTwipsPerInch == 96 * kTwipsPerPixel);
