#include "FormQt.h"

#include "FontFit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <utility>
#include <vector>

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

} // namespace

void PlaceWindow(QWidget* window)
{
    window->setGeometry(QRect(WindowPosition, window->size()));
}

void FitFont(QWidget* window)
{
    std::vector<CaptionBox> controls;
    for (const QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        CaptionBox box{CaptionBox::Kind::Other, {}, control->x(), control->y(), control->width(), control->height()};
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            box.kind = CaptionBox::Kind::Label;
            box.caption = label->text().toStdString();
        } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            box.kind = CaptionBox::Kind::Button;
            box.caption = button->text().toStdString();
        }
        controls.push_back(std::move(box));
    }
    const QStyle* style = window->style();
    const ButtonMargins margins{style->pixelMetric(QStyle::PM_ButtonMargin) + style->pixelMetric(QStyle::PM_DefaultFrameWidth), 4};
    QFont font = QApplication::font(window);
    const double points = FittedPoints(controls, margins, font.pointSizeF(), [&font](const std::string& text, double size) {
        QFont trial = font;
        trial.setPointSizeF(size);
        const QFontMetrics metrics(trial);
        return TextExtent{metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
    });
    // Setting a font makes every control take it up again: a window whose captions fit the
    // system's font keeps it untold.
    if (points == font.pointSizeF())
        return;
    font.setPointSizeF(points);
    window->setFont(font);
}

void PressOnEnter(QPushButton* button)
{
    button->installEventFilter(new EnterPresses(button));
}
