#include "Form1.h"

#include "Services.h"

#include <QLabel>
#include <QPlainTextEdit>

Form1::Form1(QWidget* parent)
    : QWidget(parent)
    , lblFrom(new QLabel(this))
    , lblTo(new QLabel(this))
    , Text1(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Brieflet - New Message"));
    resize(257, 326);
    lblFrom->setGeometry(48, 56, 129, 17);
    lblTo->setGeometry(48, 72, 129, 17);
    Text1->setGeometry(8, 120, 241, 137);
}

void Form1::PresentMessage(const PendingMessage& message)
{
    shown_ = message;
    lblFrom->setText(QString::fromStdString(message.From));
    lblTo->setText(QString::fromStdString(message.To));
    Text1->setPlainText(ToDisplayText(message.Message));
    show();
}
