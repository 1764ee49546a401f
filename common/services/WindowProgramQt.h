#pragma once
// A window program's life: starting the Qt application beside the font and bus set-up, and
// ending at once.

#include <memory>

class QApplication;
class QString;

// Starts a window program: the Qt application, given only the program's own path, so that none
// of Qt's command-line options (-geometry, -style, -stylesheet, ...) reach it; the programs take
// no arguments. The program's icon (the resource :/icon.ico, which the program links) becomes
// every window's and box's. `name` becomes the application name, which titles the message boxes; it is not
// set as the display name, which Qt would append to every window caption, and the captions are
// fixed. The application lives as long as the result.
struct WindowProgramEnd {
    void operator()(QApplication* application) const;
};
using WindowProgram = std::unique_ptr<QApplication, WindowProgramEnd>;
WindowProgram StartWindowProgram(const char* argv0, const QString& name);

// Ends the program from inside an event handler: no further event runs and no window is asked.
[[noreturn]] void EndAtOnce(int exitStatus);
