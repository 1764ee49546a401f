#pragma once
// What went wrong in a file operation, carried up to the edge of the program, where the platform
// error report turns it into a box. The core never shows anything itself.

#include <expected>
#include <string>

enum class FailureKind {
    Other,
    NotFound,       // nothing at the path
    AlreadyExists,  // an exclusive create found the name taken
    NotRegular,     // something other than a regular file stands there: a folder, a symbolic link
                    // that is not followed, a FIFO, a socket, a device
    Denied,         // the system refused access (permission denied)
    InUse,          // another program holds the file and does not share it (Windows)
    TooLong,        // a message that would make the drop file larger than it may be
};

struct Failure {
    std::string action;  // what was tried, as a verb phrase: "open for reading", "write", "delete"
    std::string path;    // the native path it was tried on
    std::string reason;  // the system's own words for the error
    FailureKind kind = FailureKind::Other;
};

enum class FailureLayout {
    OneLine,  // "could not delete /var/tmp/messages.dat: Operation not permitted", for standard error
    Box,      // "Could not delete /var/tmp/messages.dat:" and the reason with a full stop on a line of its own
};

// The one sentence that says what failed, on which path, and why.
std::string Describe(const Failure& failure, FailureLayout layout = FailureLayout::OneLine);

template <class T>
using Result = std::expected<T, Failure>;
using Status = std::expected<void, Failure>;
