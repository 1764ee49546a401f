// Brieflet, the reader: its login entry passes --watch, its menu entry --from-menu; started
// without arguments it makes the one check. --help and --version answer on the terminal. Any
// other arguments are ignored.
#include "CommandLine.h"
#include "DropFile.h"
#include "Module1.h"
#include "ReaderWindow.h"
#include "SessionWatch.h"

#include <string>

int main(int argc, char** argv)
{
    const StartOptions options = ReadStartOptions(argc, argv);
    if (const auto status = AnswerOnTerminal(options, "brieflet",
            "Usage: brieflet [--watch | --from-menu | --help | --version]\n"
            "Shows the message waiting in " + MessageFilePath + ", with commands to print it,\n"
            "save it as a text file or delete it; ends at once when none is waiting.\n"
            "\n"
            "  --watch      the start at login: look now, then again each time you come back\n"
            "               to this session (unlock it, switch back to it), until it ends\n"
            "  --from-menu  the start from the menu: say so when no message is waiting\n"
            "  --help       show this help and end\n"
            "  --version    show the version and end"))
        return *status;
    SetProgramName(argv[0]);
    if (options.Watch)
        return WatchSession();
    return Main(options.FromMenu ? Start::FromMenu : Start::Login);
}
