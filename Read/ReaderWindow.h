#pragma once
// The program's side of the seam: loads the reader's window module next to the installed program
// and calls across into it. Built into the program.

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

// Shows the reader window, inside the module, with the message and runs it until the program
// ends; returns the program's exit status. The message stays as it is until then: the window
// keeps its text where it is rather than copy it.
int RunReaderInWindowModule(const PendingMessage& message);
// Shows the platform error report, inside the module; returns the exit status, 1.
int ReportFailureInWindowModule(const Failure& failure);
