#pragma once
// The options both programs answer on the terminal. Every other argument is ignored, so the login
// start and the menu entries, which pass none of these, start the programs as they always do.
#include <optional>
#include <string_view>

// The reader's menu entries pass this as its first argument; the login start passes nothing.
inline constexpr char kFromMenuOption[] = "--from-menu";
// The login entries pass this as the reader's first argument: the login check at once, then the
// same check each time the person comes back to this session.
inline constexpr char kWatchOption[] = "--watch";

// What a program's arguments ask for, read in one pass before anything else is done.
struct StartOptions {
    bool Help = false;     // "--help": the usage on standard output, then the end
    bool Version = false;  // "--version": the program's name and version, then the end
    bool FromMenu = false; // kFromMenuOption as the first argument: started from a menu entry
    bool Watch = false;    // kWatchOption as the first argument: started by a login entry
};

StartOptions ReadStartOptions(int argc, const char* const* argv);

// For --help (which wins over --version) prints `usage`, for --version "NAME VERSION", each
// with a line end, on standard output, and gives the exit status: 0, or 1 when the text could
// not be written. Asks for neither: nothing printed, no status.
std::optional<int> AnswerOnTerminal(const StartOptions& options, std::string_view name,
                                    std::string_view usage);
