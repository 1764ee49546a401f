#include "ServicesQt.h"

#include "Failure.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <semaphore>
#include <thread>

#ifdef BRIEFLET_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

class EnterPresses final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (enter && plain) {
                static_cast<QPushButton*>(watched)->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

constexpr qreal smallestPointSize = 6.0;

bool TextFits(const QWidget& control, const QFont& font, const QString& text, int horizontalMargin,
              int verticalMargin, int width)
{
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text) + 2 * horizontalMargin <= width &&
           metrics.height() + 2 * verticalMargin <= control.height();
}

// A field's caption ("From:", "To:") must leave a space's width before the field's text, so it
// is fitted with a space after it, into its box but no further than the nearest control that
// starts to its right on the same row (the reader's sender starts a pixel inside the box).
bool IsFieldCaption(const QLabel& label)
{
    return label.text().endsWith(QLatin1Char(':'));
}

int CaptionRoom(const QLabel& label)
{
    int room = label.width();
    if (!IsFieldCaption(label) || !label.parentWidget())
        return room;
    const QRect box = label.geometry();
    for (const QObject* child : label.parentWidget()->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget || widget == &label || widget->isWindow())
            continue;
        const QRect other = widget->geometry();
        if (other.left() > box.left() && other.top() < box.bottom() && other.bottom() > box.top())
            room = std::min(room, other.left() - box.left());
    }
    return room;
}

QString FailureText(const Failure& failure)
{
    Failure shown = failure;
    shown.path = QDir::toNativeSeparators(QString::fromStdString(failure.path)).toStdString();
    return QString::fromStdString(Describe(shown, FailureLayout::Box));
}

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

void PrepareWindowProgram()
{
#ifdef BRIEFLET_FONTCONFIG
    FcInit();
#endif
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
    fontSetUp = std::thread([] {
        FcInit();
        applicationMade.acquire();
        QFontDatabase::families();
    });
#endif
    QAccessible::installFactory(TopLevelAsWindow);
    WindowProgram application(new QApplication(argc, argv));
    QApplication::setApplicationName(name);
#ifdef BRIEFLET_FONTCONFIG
    applicationMade.release();
#endif
    // On X11 and Wayland, the accessibility bridge asks the session bus at the window's first
    // control and waits for the connection: the connection (the same one) is made beside
    // instead, while the window is built.
    if (busSetUp.joinable())
        busSetUp.join();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        busSetUp = std::thread([] { QDBusConnection::sessionBus(); });
    return application;
}

void PlaceWindow(QWidget* window)
{
    window->setGeometry(QRect(WindowPosition, window->size()));
}

void FitFont(QWidget* window, std::initializer_list<const QLabel*> labels,
             std::initializer_list<const QPushButton*> buttons)
{
    QFont font = QApplication::font(window);
    const int buttonMargin = window->style()->pixelMetric(QStyle::PM_ButtonMargin) +
                             window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // With `trial` empty, each control's own font.
    auto allFit = [&](const QFont* trial) {
        for (const QLabel* label : labels) {
            const QString text = IsFieldCaption(*label) ? label->text() + QLatin1Char(' ') : label->text();
            if (!TextFits(*label, trial ? *trial : label->font(), text, 0, 0, CaptionRoom(*label)))
                return false;
        }
        for (const QPushButton* button : buttons) {
            if (!TextFits(*button, trial ? *trial : button->font(), button->text(), buttonMargin, 4,
                          button->width()))
                return false;
        }
        return true;
    };
    // Setting a font makes every control take it up again, so the size is found first with the
    // font alone and then set once; with the system's font fitting, the window keeps it untold.
    if (allFit(nullptr))
        return;
    auto smaller = [&] {
        if (font.pointSizeF() - 0.5 < smallestPointSize)
            return false;
        font.setPointSizeF(font.pointSizeF() - 0.5);
        return true;
    };
    while (!allFit(&font) && smaller()) {
    }
    // The controls may still resolve the font differently from the window (a style's fonts for
    // one kind of control): then it is made smaller until their own fonts fit too.
    do
        window->setFont(font);
    while (!allFit(nullptr) && smaller());
}

void PressOnEnter(QPushButton* button)
{
    button->installEventFilter(new EnterPresses(button));
}

void ShowMessageBox(QWidget* parent, const QString& prompt, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QApplication::applicationDisplayName() : title, prompt,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ShowMessageBox(QWidget* parent, const QString& prompt)
{
    ShowMessageBox(parent, prompt, QString());
}

void ReportFailure(QWidget* parent, const Failure& failure)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), FailureText(failure),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void EndAtOnce(int exitStatus)
{
    // Nothing is held open between events, so there is nothing to tidy; leaving the event loop
    // instead would still deliver the events already queued, a second click among them.
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}

QString ToDisplayText(std::string_view text)
{
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return display;
}

std::string ToCoreText(const QString& text)
{
    QString core = text;
    core.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    core.replace(QChar::LineSeparator, QLatin1Char('\n'));
    core.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    core.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return core.toStdString();
}
