#pragma once
// Loads the reader's window module next to the installed program and calls into it.

struct Failure;
struct PendingMessage;

void SetProgramName(const char* argv0);
int PresentMessage(const PendingMessage& message);
int ReportFailure(const Failure& failure);
