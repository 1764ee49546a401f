// Brieflet, the reader: started without arguments, usually at login; its menu entry passes
// --from-menu. --help and --version answer on the terminal. Any other arguments are ignored.
#include "CommandLine.h"
#include "DropFile.h"
#include "Module1.h"
#include "ReaderWindow.h"

#include <string>

int main(int argc, char** argv)
{
    const StartOptions options = ReadStartOptions(argc, argv);
    if (const auto status = AnswerOnTerminal(options, "brieflet",
            "Usage: brieflet [--from-menu | --help | --version]\n"
            "Shows the message waiting in " + MessageFilePath + ", with commands to print it,\n"
            "save it as a text file or delete it; ends at once when none is waiting.\n"
            "\n"
            "  --from-menu  the start from the menu: say so when no message is waiting\n"
            "  --help       show this help and end\n"
            "  --version    show the version and end"))
        return *status;
    SetProgramName(argv[0]);
    return Main(options.FromMenu ? Start::FromMenu : Start::Login);
}
