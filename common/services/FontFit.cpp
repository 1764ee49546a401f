#include "FontFit.h"

#include <algorithm>

namespace {

constexpr double kStep = 0.5;
constexpr double kSmallest = 6.0;

// The width a field's caption may take: its own box, but no further than the nearest control
// that starts to its right on the same row.
int FieldRoom(std::span<const CaptionBox> controls, const CaptionBox& field)
{
    int room = field.width;
    for (const CaptionBox& other : controls) {
        if (&other != &field && other.left > field.left && other.top < field.top + field.height
            && other.top + other.height > field.top)
            room = std::min(room, other.left - field.left);
    }
    return room;
}

} // namespace

bool CaptionsFit(std::span<const CaptionBox> controls, ButtonMargins margins, double points, const MeasureText& measure)
{
    for (const CaptionBox& control : controls) {
        if (control.kind == CaptionBox::Kind::Other || control.caption.empty())
            continue;
        const bool button = control.kind == CaptionBox::Kind::Button;
        const bool field = !button && control.caption.ends_with(':');
        const TextExtent extent = measure(field ? control.caption + ' ' : control.caption, points);
        const int room = field ? FieldRoom(controls, control) : control.width;
        const int marginX = button ? margins.x : 0;
        const int marginY = button ? margins.y : 0;
        if (extent.width + 2 * marginX > room || extent.height + 2 * marginY > control.height)
            return false;
    }
    return true;
}

double FittedPoints(std::span<const CaptionBox> controls, ButtonMargins margins, double largest,
                    const MeasureText& measure)
{
    double points = largest;
    while (points - kStep >= kSmallest && !CaptionsFit(controls, margins, points, measure))
        points -= kStep;
    return points;
}
