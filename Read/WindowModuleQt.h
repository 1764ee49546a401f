#pragma once
// The boundary between the reader program and its window module. The program decides with the
// core alone and loads the module (with Qt behind it) only when there is something to show, so
// a silent start loads no GUI library. Plain C types cross the boundary.

#include <stddef.h>

extern "C" {

// A text with its length: a drop file may hold NUL bytes, and the window must get (and later
// compare) every byte of it.
struct BriefletText {
    const char* data;
    size_t size;
};

struct BriefletMessage {
    BriefletText from;
    BriefletText to;
    BriefletText message;  // UTF-8, CR LF between lines
};

struct BriefletFailure {
    const char* action;
    const char* path;
    const char* reason;
};

// Shows the reader window with the message and runs it until the program ends; returns the
// exit status. Where this session's reader window is open already, brings that one to the front
// instead and returns 0 (SessionWindowPosix.h).
typedef int (*BriefletRunReaderFn)(const char* argv0, const BriefletMessage* message);
// Shows the platform error report; returns the exit status (1).
typedef int (*BriefletReportFailureFn)(const char* argv0, const BriefletFailure* failure);
// Tells in a message box that no message is waiting (a start from a menu entry); returns the
// exit status (0).
typedef int (*BriefletTellNothingWaitingFn)(const char* argv0);
}

#define BRIEFLET_RUN_READER "BriefletRunReader"
#define BRIEFLET_REPORT_FAILURE "BriefletReportFailure"
#define BRIEFLET_TELL_NOTHING_WAITING "BriefletTellNothingWaiting"
