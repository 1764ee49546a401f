// The reader's window module: everything that needs Qt, loaded only when there is something to show.
#include "WindowModuleQt.h"

#include "DropFile.h"
#include "Failure.h"
#include "Form1Qt.h"
#include "MessageBoxQt.h"
#include "WindowProgramQt.h"

#include <QApplication>

#include <new>
#include <string>
#include <string_view>

namespace {

const QString programName = QStringLiteral("Brieflet");

std::string_view View(const BriefletText& text)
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
        // The texts stay where the program keeps them until this returns: no copy of a long one.
        window.PresentMessage(View(message->from), View(message->to), View(message->message));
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
    ShowMessageBox(nullptr, QString::fromUtf8(kNothingWaiting));
    return 0;
}
