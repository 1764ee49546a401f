#pragma once
// The program's side of the seam: loads the reader's window module next to the installed program
// and calls across into it. Built into the program.

struct Failure;
struct PendingMessage;

// The name the program's own messages on standard error start with.
void SetProgramName(const char* argv0);
// Shows the reader window, inside the module, with the message and runs it until the program
// ends; returns the program's exit status. The message stays as it is until then: the window
// keeps its text where it is rather than copy it.
int RunReaderInWindowModule(const PendingMessage& message);
// Shows the platform error report, inside the module; returns the exit status, 1.
int ReportFailureInWindowModule(const Failure& failure);
