#include "FormQt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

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

} // namespace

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
