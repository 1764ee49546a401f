// The reader's window module: everything that needs Qt, loaded only when there is something to show.
#include "WindowModule.h"

#include "DropText.h"
#include "Failure.h"
#include "Form1.h"
#include "Services.h"

#include <QApplication>

namespace {

// Qt keeps pointers to argc and argv for the application's lifetime.
int argc = 1;
char* argv[2] = {nullptr, nullptr};

void StartApplication(const char* argv0, QApplication*& app)
{
    argv[0] = const_cast<char*>(argv0);
    app = new QApplication(argc, argv);
    // The name titles the message boxes. It is not set as the display name, which Qt would
    // append to every window caption.
    QApplication::setApplicationName(QStringLiteral("Brieflet"));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int BriefletRunReader(const char* argv0, const BriefletMessage* message)
{
    QApplication* app = nullptr;
    StartApplication(argv0, app);
    int status;
    {
        Form1 window;
        QObject::connect(&window, &Form1::Ended, [](int exitStatus) { EndAtOnce(exitStatus); });
        window.PresentMessage({message->from, message->to, message->message});
        // Ends here only through the close box, which leaves the message for the next start.
        status = QApplication::exec();
    }
    delete app;
    return status;
}

extern "C" __attribute__((visibility("default"))) int BriefletReportFailure(const char* argv0, const BriefletFailure* failure)
{
    QApplication* app = nullptr;
    StartApplication(argv0, app);
    ReportFailure(nullptr, Failure{failure->action, failure->path, failure->reason});
    delete app;
    return 1;
}
