#include "FormQt.h"

#include "FontFit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <optional>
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

namespace {

// Whether the first strong character of the text is right-to-left; nothing when it has none.
std::optional<bool> FirstStrongIsRightToLeft(QStringView text)
{
    int isolates = 0;
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            if (isolates > 0)
                --isolates;
            break;
        case QChar::DirL:
            if (isolates == 0)
                return false;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return true;
            break;
        case QChar::DirB:
            isolates = 0;  // a paragraph ends every isolate
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

void LayOutParagraphsByTheirText(QPlainTextEdit* box)
{
    QTextDocument* document = box->document();
    auto follow = [document] {
        QTextOption option = document->defaultTextOption();
        const QString text = document->toRawText();
        // The first strong character of the text, whichever paragraph holds it. A text without
        // any right-to-left character is laid out left to right as it stands, without each
        // paragraph looking for its own direction.
        const bool rightToLeft = FirstStrongIsRightToLeft(text).value_or(false);
        const bool anyRightToLeft = std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        });
        const Qt::LayoutDirection direction = anyRightToLeft ? Qt::LayoutDirectionAuto : Qt::LeftToRight;
        const Qt::Alignment side = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        if (option.textDirection() == direction && option.alignment() == side)
            return;  // setting the option lays the whole text out again
        option.setTextDirection(direction);
        option.setAlignment(side);
        document->setDefaultTextOption(option);
    };
    follow();
    QObject::connect(document, &QTextDocument::contentsChanged, box, follow);
}

void FollowTextDirection(QWidget* box, QStringView text)
{
    box->setLayoutDirection(FirstStrongIsRightToLeft(text).value_or(false) ? Qt::RightToLeft : Qt::LeftToRight);
}
