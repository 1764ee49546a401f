#pragma once
// The windows keep their controls' sizes whatever the font, so each window takes the system's
// font at the largest size, no larger than its own, at which every fixed caption fits its box.
// Which captions, the room each has and the search are the same for every toolkit; the toolkit
// only measures a text in a font of a given size.

#include <functional>
#include <span>
#include <string>
#include <vector>

// A control of the window, in pixels within the client area.
struct CaptionBox {
    enum class Kind { Label, Button, Other };
    Kind kind = Kind::Other;
    std::string caption;  // UTF-8; labels and buttons only
    int left = 0, top = 0, width = 0, height = 0;
};

// How large a text comes out in the font at the size being tried.
struct TextExtent {
    int width = 0;
    int height = 0;
};

// The room a button's caption needs on each side, in pixels.
struct ButtonMargins {
    int x = 0;
    int y = 0;
};

using MeasureText = std::function<TextExtent(const std::string& text, double points)>;

// Whether every caption among `controls` fits at `points`. A field's caption (one ending in ":")
// keeps a space's width before the next control that starts to its right on the same row, where
// that control's text begins; a button's caption keeps its margins inside the button.
bool CaptionsFit(std::span<const CaptionBox> controls, ButtonMargins margins, double points, const MeasureText& measure);

// The largest size from `largest` down, in steps of half a point to 6 points at the least, at
// which every caption fits: 6 points when none does.
double FittedPoints(std::span<const CaptionBox> controls, ButtonMargins margins, double largest,
                    const MeasureText& measure);
