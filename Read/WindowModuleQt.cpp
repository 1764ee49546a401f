// The reader's window module: everything that needs Qt, loaded only when there is something to show.
#include "WindowModuleQt.h"

#include "DropFile.h"
#include "Failure.h"
#include "Form1Qt.h"
#include "MessageBoxQt.h"
#include "Prompts.h"
#include "WindowProgramQt.h"

#include <QApplication>

#include <new>
#include <string>

namespace {

const QString programName = QString::fromUtf8(kReaderTitle);

std::string Text(const BriefletText& text)
{
    return {text.data, text.size};
}

} // namespace

extern "C" __attribute__((visibility("default"))) int BriefletRunReader(const char* argv0, const BriefletMessage* message)
{
    const auto application = StartWindowProgram(argv0, programName);
    try {
        Form1 window;
        QObject::connect(&window, &Form1::Ended, [](int exitStatus) { EndAtOnce(exitStatus); });
        window.PresentMessage({Text(message->from), Text(message->to), Text(message->message)});
        // Ends here only through the close box, which leaves the message for the next start.
        return QApplication::exec();
    } catch (const std::bad_alloc&) {
        // The window is gone; the message stays in the drop file for the next start.
        ReportFailure(nullptr, NoMemoryFor("show", MessageFilePath));
        return 1;
    }
}

extern "C" __attribute__((visibility("default"))) int BriefletReportFailure(const char* argv0, const BriefletFailure* failure)
{
    const auto application = StartWindowProgram(argv0, programName);
    ReportFailure(nullptr, Failure{failure->action, failure->path, failure->reason});
    return 1;
}

extern "C" __attribute__((visibility("default"))) int BriefletTellNothingWaiting(const char* argv0)
{
    const auto application = StartWindowProgram(argv0, programName);
    ShowMessageBox(nullptr, QString::fromUtf8(kNothingWaitingPrompt));
    return 0;
}
