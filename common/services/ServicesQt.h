#pragma once
// The window and dialog services both programs share: starting the program and placing its
// window, the message box, the platform error report, ending at once and the conversion between
// the core's text and Qt's.

#include "FormLayout.h"

#include <QPoint>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

class QApplication;
class QLabel;
class QPushButton;
class QString;
class QWidget;
struct Failure;

// Starts a window program: the Qt application, given only the program's own path, so that none
// of Qt's command-line options (-geometry, -style, -stylesheet, ...) reach it; the programs take
// no arguments. `name` becomes the application name, which titles the message boxes; it is not
// set as the display name, which Qt would append to every window caption, and the captions are
// fixed. The application lives as long as the result.
struct WindowProgramEnd {
    void operator()(QApplication* application) const;
};
using WindowProgram = std::unique_ptr<QApplication, WindowProgramEnd>;
WindowProgram StartWindowProgram(const char* argv0, const QString& name);
// Does ahead, on any thread and before StartWindowProgram, what it would otherwise start with and
// needs no application: reading the font configuration. StartWindowProgram then finds it done.
void PrepareWindowProgram();

// Where both windows stand: the client area's top-left corner at 2520, 540 twips (15 twips to the
// pixel). The forms hold everything else about the windows, a top-level window's position being
// the one thing a form cannot hold: the size, the icon, the banner, and the palette, which paints
// the window and its labels white with the system's dark window text whatever the theme, and the
// banner box in the same white, so that no box stands around its bitmap. Text boxes and buttons
// keep the theme's colours.
inline constexpr QPoint WindowPosition{kWindowLeftTwips / kTwipsPerPixel, kWindowTopTwips / kTwipsPerPixel};

// Puts the window's client area at WindowPosition, keeping the size its form gives it.
void PlaceWindow(QWidget* window);

// A modal box with the prompt, an OK button only and no icon. An empty title means the
// program's own name (the application's display name).
void ShowMessageBox(QWidget* parent, const QString& prompt, const QString& title);
void ShowMessageBox(QWidget* parent, const QString& prompt);

// The platform error report: a modal box, titled with the program's name, saying what failed,
// on which path, and the system's reason. The caller decides what follows: the reader ends with
// status 1, the composer keeps its window open.
void ReportFailure(QWidget* parent, const Failure& failure);

// No button of ours is a window's default one, and Qt presses a plain button only on Space:
// this makes Enter press the button while it has the focus, as on Windows.
void PressOnEnter(QPushButton* button);

// The windows keep their controls' sizes whatever the font, so the system's font is set on the
// window at the largest size, no larger than its own, at which every fixed caption fits its box;
// a field's caption (one ending in ":") with a space's width to spare before the next control.
void FitFont(QWidget* window, std::initializer_list<const QLabel*> labels,
             std::initializer_list<const QPushButton*> buttons);

// Ends the program from inside an event handler: no further event runs and no window is asked.
[[noreturn]] void EndAtOnce(int exitStatus);

// Core text is UTF-8 with CR LF between lines; Qt's plain text uses LF.
QString ToDisplayText(std::string_view text);
std::string ToCoreText(const QString& text);
