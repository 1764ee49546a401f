// The reader's window module: everything that needs Qt, loaded only when there is something to show.
#include "WindowModule.h"

#include "DropText.h"
#include "Failure.h"
#include "Form1.h"
#include "Services.h"

#include <QApplication>

#include <string>

namespace {

// Qt keeps pointers to argc and argv for the application's lifetime.
int argc = 1;
char* argv[2] = {nullptr, nullptr};

int& Arguments(const char* argv0)
{
    argv[0] = const_cast<char*>(argv0);
    return argc;
}

// The name titles the message boxes. It is not set as the display name, which Qt would append to
// every window caption.
void NameApplication()
{
    QApplication::setApplicationName(QStringLiteral("Brieflet"));
}

std::string Text(const BriefletText& text)
{
    return {text.data, text.size};
}

} // namespace

extern "C" __attribute__((visibility("default"))) int BriefletRunReader(const char* argv0, const BriefletMessage* message)
{
    QApplication app(Arguments(argv0), argv);
    NameApplication();
    Form1 window;
    QObject::connect(&window, &Form1::Ended, [](int exitStatus) { EndAtOnce(exitStatus); });
    window.PresentMessage({Text(message->from), Text(message->to), Text(message->message)});
    // Ends here only through the close box, which leaves the message for the next start.
    return QApplication::exec();
}

extern "C" __attribute__((visibility("default"))) int BriefletReportFailure(const char* argv0, const BriefletFailure* failure)
{
    QApplication app(Arguments(argv0), argv);
    NameApplication();
    ReportFailure(nullptr, Failure{failure->action, failure->path, failure->reason});
    return 1;
}
