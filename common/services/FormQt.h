#pragma once
// What both Qt windows need beyond their forms: their place on the screen, Enter on a focused
// button, and the system's font fitted to the fixed captions.

#include "FormLayout.h"

#include <QPoint>
#include <QStringView>

class QPlainTextEdit;
class QPushButton;
class QWidget;

// Where both windows stand: the client area's top-left corner at 2520, 540 twips (15 twips to the
// pixel). The forms hold everything else about the windows, a top-level window's position being
// the one thing a form cannot hold: the size, the icon, the banner, and the palette, which paints
// the window and its labels white with the system's dark window text whatever the theme, and the
// banner box in the same white, so that no box stands around its bitmap. Text boxes and buttons
// keep the theme's colours.
inline constexpr QPoint WindowPosition{kWindowLeftTwips / kTwipsPerPixel, kWindowTopTwips / kTwipsPerPixel};

// Puts the window's client area at WindowPosition, keeping the size its form gives it.
void PlaceWindow(QWidget* window);

// No button of ours is a window's default one, and Qt presses a plain button only on Space:
// this makes Enter press the button while it has the focus, as on Windows.
void PressOnEnter(QPushButton* button);

// The windows keep their controls' sizes whatever the font, so the system's font is set on the
// window at the largest size, no larger than its own, at which the caption of every label and
// button the window holds now fits its box (FittedPoints, FontFit.h).
void FitFont(QWidget* window);

// Lays out each paragraph of the box in its own direction, taken from its first strong character
// (Qt::LayoutDirectionAuto): a Hebrew or Arabic paragraph reads from right to left, with its
// numbers and punctuation in their places, a Latin one from left to right. Qt's plain-text layout
// aligns every paragraph of a box to one side: the right when the box's text starts
// right-to-left, and the left otherwise, followed as the text changes.
void LayOutParagraphsByTheirText(QPlainTextEdit* box);

// A label in the direction of its text's first strong character: a Hebrew or Arabic line starts
// at the right edge of its box. (A QLineEdit does so by itself.)
void FollowTextDirection(QWidget* box, QStringView text);
