#include "WindowProgramQt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <semaphore>
#include <system_error>
#include <thread>

#ifdef BRIEFLET_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

// Qt gives a top-level QWidget the role of a client area, which AT-SPI calls a "filler": a screen
// reader then announces no window. Our windows (plain QWidgets, neither dialogs nor main windows)
// are windows to it.
QAccessibleInterface* TopLevelAsWindow(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || !widget->isWindow() || className != QLatin1String("Form1"))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

// The session bus connection made beside the window's building (see StartWindowProgram).
std::thread busSetUp;

#ifdef BRIEFLET_FONTCONFIG
// The font set-up that runs beside the application's start (see StartWindowProgram).
std::thread fontSetUp;
std::binary_semaphore applicationMade{0};
#endif

} // namespace

void WindowProgramEnd::operator()(QApplication* application) const
{
    if (busSetUp.joinable())
        busSetUp.join();
#ifdef BRIEFLET_FONTCONFIG
    if (fontSetUp.joinable())
        fontSetUp.join();
#endif
    delete application;
}

WindowProgram StartWindowProgram(const char* argv0, const QString& name)
{
    // Qt keeps references to both for the application's lifetime.
    static int argc = 1;
    static char* argv[2] = {nullptr, nullptr};
    argc = 1;
    argv[0] = const_cast<char*>(argv0);
#ifdef BRIEFLET_FONTCONFIG
    // Setting up the fonts is the longest step before a window can be drawn, and Qt does it only
    // at the first text it measures. So it runs beside: the font configuration (the user's own, as
    // always) is read while the application is made, then Qt's font database (made for any
    // thread) is filled while the window is built. Qt's first text waits for whatever is missing.
    if (fontSetUp.joinable())
        fontSetUp.join();
    try {
        fontSetUp = std::thread([] {
            FcInit();
            applicationMade.acquire();
            QFontDatabase::families();
        });
    } catch (const std::system_error&) {
        // No thread to be had (a process or memory limit): Qt sets the fonts up itself.
    }
#endif
    QAccessible::installFactory(TopLevelAsWindow);
    WindowProgram application(new QApplication(argc, argv));
    QApplication::setApplicationName(name);
    // Every top-level window takes the program's icon unless it has its own: the boxes without
    // an owner too ("No message is waiting.", an error report at start), which would otherwise
    // get the window manager's generic one.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
#ifdef BRIEFLET_FONTCONFIG
    if (fontSetUp.joinable())
        applicationMade.release();
#endif
    // On X11 and Wayland, the accessibility bridge asks the session bus at the window's first
    // control and waits for the connection: the connection (the same one) is made beside
    // instead, while the window is built.
    if (busSetUp.joinable())
        busSetUp.join();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
        try {
            busSetUp = std::thread([] { QDBusConnection::sessionBus(); });
        } catch (const std::system_error&) {
            // Then the bridge connects when it first asks.
        }
    }
    return application;
}

void EndAtOnce(int exitStatus)
{
    // Nothing is held open between events, so there is nothing to tidy; leaving the event loop
    // instead would still deliver the events already queued, a second click among them.
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}
