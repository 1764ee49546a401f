// The reader's window module: everything that needs Qt, loaded only when there is something to show.
#include "WindowModuleQt.h"

#include "DropFile.h"
#include "Failure.h"
#include "Form1Qt.h"
#include "MessageBoxQt.h"
#include "Prompts.h"
#include "SessionWindowPosix.h"
#include "WindowProgramQt.h"

#include <QApplication>
#include <QSocketNotifier>

#include <memory>
#include <new>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString programName = QString::fromUtf8(kReaderTitle);

std::string Text(const BriefletText& text)
{
    return {text.data, text.size};
}

// Another start of the reader in this session asks for the window: it comes to the front where
// the window system lets it, and asks for attention where it does not (its taskbar entry
// flashes); then the asker is told, and ends.
void AnswerRaiseRequests(int listener, QWidget& window)
{
    int asker;
    while ((asker = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
        QApplication::alert(&window);
        const char done = 1;
        (void)::send(asker, &done, 1, MSG_NOSIGNAL);
        ::close(asker);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int BriefletRunReader(const char* argv0, const BriefletMessage* message)
{
    // One window per session; checked before anything of Qt starts, and only where a window
    // would show.
    const SessionWindowClaim claim = ClaimSessionWindow();
    if (claim.shownElsewhere)
        return 0;
    const int raiseRequests = claim.raiseRequests;
    const auto application = StartWindowProgram(argv0, programName);
    try {
        Form1 window;
        QObject::connect(&window, &Form1::Ended, [](int exitStatus) { EndAtOnce(exitStatus); });
        window.PresentMessage({Text(message->from), Text(message->to), Text(message->message)});
        // Asks that came while the window was being made are answered once it shows.
        std::unique_ptr<QSocketNotifier> requests;
        if (raiseRequests >= 0) {
            requests = std::make_unique<QSocketNotifier>(raiseRequests, QSocketNotifier::Read);
            QObject::connect(requests.get(), &QSocketNotifier::activated,
                             [raiseRequests, &window] { AnswerRaiseRequests(raiseRequests, window); });
        }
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
