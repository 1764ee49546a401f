#pragma once
// Loads the reader's window module next to the installed program and calls into it.

struct Failure;
struct PendingMessage;

void SetProgramName(const char* argv0);
// Shows the reader window with the message and runs it until the program ends; returns the
// program's exit status.
int PresentMessage(const PendingMessage& message);
// Shows the platform error report; returns the exit status, 1.
int ReportFailure(const Failure& failure);
