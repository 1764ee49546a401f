// Briefpen, the composer: one window in which a message is typed and left in the drop file.
// Apart from --help and --version, which answer on the terminal, any arguments are ignored.
#include "CommandLine.h"
#include "DropFile.h"
#include "Form1Qt.h"
#include "Prompts.h"
#include "WindowProgramQt.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv)
{
    if (const auto status = AnswerOnTerminal(ReadStartOptions(argc, argv), "briefpen",
            "Usage: briefpen [--help | --version]\n"
            "Opens a window to type a message, who it is from and who it is for, and leaves it\n"
            "in " + MessageFilePath + " for the next person at this computer.\n"
            "\n"
            "  --help     show this help and end\n"
            "  --version  show the version and end"))
        return *status;
    const auto application = StartWindowProgram(argv[0], QString::fromUtf8(kComposerTitle));
    Form1 window;
    QObject::connect(&window, &Form1::Ended, [] { EndAtOnce(0); });
    window.show();
    return QApplication::exec();
}
