#pragma once
// How Main reaches the reader's window and the error report: on Linux in the window module that
// the program loads only when there is something to show (ReaderWindowPosix.cpp), on Windows in
// the program itself (ReaderWindowWin32.cpp).

struct Failure;
struct PendingMessage;

// The name the program's own messages on standard error start with.
void SetProgramName(const char* argv0);
// Shows the reader window with the message and runs it until the program ends; returns the
// program's exit status.
int ShowReaderWindow(const PendingMessage& message);
// Shows the platform error report; returns the exit status, 1.
int ShowFailureReport(const Failure& failure);
// Tells the user in a box that no message is waiting (a start from a menu entry); returns the
// exit status, 0.
int ShowNothingWaiting();
