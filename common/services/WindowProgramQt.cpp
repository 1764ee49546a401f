#include "WindowProgramQt.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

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

} // namespace

std::unique_ptr<QApplication> StartWindowProgram(const char* argv0, const QString& name)
{
    // Qt keeps references to both for the application's lifetime.
    static int argc = 1;
    static char* argv[2] = {nullptr, nullptr};
    argc = 1;
    argv[0] = const_cast<char*>(argv0);
    QAccessible::installFactory(TopLevelAsWindow);
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(name);
    return application;
}

void EndAtOnce(int exitStatus)
{
    // Nothing is held open between events, so there is nothing to tidy; leaving the event loop
    // instead would still deliver the events already queued, a second click among them.
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}
