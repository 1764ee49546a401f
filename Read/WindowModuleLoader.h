#pragma once
// The program's side of the seam: loads the reader's window module next to the installed program
// and calls across into it. Built into the program.

class PendingMessageRead;
struct Failure;
struct PendingMessage;

// The name the program's own messages on standard error start with.
void SetProgramName(const char* argv0);
// While one lives (made with `start` true), the window module is loaded on a thread of its own,
// so that the toolkit's libraries load while a long message is read. The calls across below wait
// for that load, and so does the end of the object; made with `start` false it does nothing.
// On Windows the window is part of the program and there is nothing to load.
class WindowModulePreload {
public:
    explicit WindowModulePreload(bool start);
    ~WindowModulePreload();
    WindowModulePreload(const WindowModulePreload&) = delete;
    WindowModulePreload& operator=(const WindowModulePreload&) = delete;
};

// Shows the reader window, inside the module, with the message and runs it until the program
// ends; returns the program's exit status.
int RunReaderInWindowModule(const PendingMessage& message);
// Whether the window can open with a start of a long message and read the rest once it is up.
// On Windows it cannot: its edit control takes the text whole, so the whole is read first.
#ifdef _WIN32
inline constexpr bool kWindowOpensWithStart = false;
#else
inline constexpr bool kWindowOpensWithStart = true;
#endif
// The same with From, To and a start of the text; the window reads the whole message from `rest`
// once it is up, with the program's report on standard error when that fails. Only where
// kWindowOpensWithStart.
int RunReaderInWindowModule(const PendingMessage& start, PendingMessageRead& rest);
// Shows the platform error report, inside the module; returns the exit status, 1.
int ReportFailureInWindowModule(const Failure& failure);
// Tells the user, inside the module, that no message is waiting; returns the exit status, 0.
int TellNothingWaitingInWindowModule();
