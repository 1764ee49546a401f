// Brieflet, the reader: started without arguments, usually at login. Apart from --help and
// --version, which answer on the terminal, any arguments are ignored.
#include "CommandLine.h"
#include "DropFile.h"
#include "Module1.h"
#include "WindowModuleLoader.h"

#include <string>

int main(int argc, char** argv)
{
    if (const auto status = AnswerOnTerminal(ReadStartOptions(argc, argv), "brieflet",
            "Usage: brieflet [--help | --version]\n"
            "Shows the message waiting in " + MessageFilePath + ", with commands to print it,\n"
            "save it as a text file or delete it; ends at once when none is waiting.\n"
            "\n"
            "  --help     show this help and end\n"
            "  --version  show the version and end"))
        return *status;
    SetProgramName(argv[0]);
    return Main();
}
