#pragma once
// How Main reaches the reader's window and the error report: on Linux in the window module that
// the program loads only when there is something to show (ReaderWindowPosix.cpp), on Windows in
// the program itself (ReaderWindowWindows.cpp).

struct Failure;
struct PendingMessage;

// The name the program's own messages on standard error start with.
void SetProgramName(const char* argv0);
// Nothing of the window is loaded ahead any more. The Win32 reader (ReaderWindowWindows.cpp)
// still defines this class, doing nothing, and nothing uses it: it goes together with those two
// definitions.
class WindowModulePreload {
public:
    explicit WindowModulePreload(bool start);
    ~WindowModulePreload();
};
// Shows the reader window with the message and runs it until the program ends; returns the
// program's exit status.
int ShowReaderWindow(const PendingMessage& message);
// Shows the platform error report; returns the exit status, 1.
int ShowFailureReport(const Failure& failure);
// Tells the user in a box that no message is waiting (a start from a menu entry); returns the
// exit status, 0.
int ShowNothingWaiting();
