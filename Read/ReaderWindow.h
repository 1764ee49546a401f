#pragma once
// How Main reaches the reader's window and the error report: on Linux in the window module that
// the program loads only when there is something to show (ReaderWindowPosix.cpp), on Windows in
// the program itself (ReaderWindowWindows.cpp).

struct Failure;
struct PendingMessage;

// The name the program's own messages on standard error start with.
void SetProgramName(const char* argv0);
// While one lives (made with `start` true), the window module is loaded on a thread of its own,
// so that the toolkit's libraries load while a long drop file is read. The calls across below wait
// for that load, and so does the end of the object; made with `start` false it does nothing.
// On Windows the window is part of the program and there is nothing to load.
class WindowModulePreload {
public:
    explicit WindowModulePreload(bool start);
    ~WindowModulePreload();
    WindowModulePreload(const WindowModulePreload&) = delete;
    WindowModulePreload& operator=(const WindowModulePreload&) = delete;
};

// Shows the reader window with the message and runs it until the program
// ends; returns the program's exit status. The message stays as it is until then: the window
// keeps its text where it is rather than copy it.
int ShowReaderWindow(const PendingMessage& message);
// Shows the platform error report; returns the exit status, 1.
int ShowFailureReport(const Failure& failure);
// Tells the user in a box that no message is waiting (a start from a menu entry); returns the
// exit status, 0.
int ShowNothingWaiting();
