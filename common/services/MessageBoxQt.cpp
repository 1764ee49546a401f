#include "MessageBoxQt.h"

#include "Failure.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QString>

namespace {

QString FailureText(const Failure& failure)
{
    // The caller's failure is const, so a copy takes the path in the system's form: on Windows a/b
    // becomes a\b.
    Failure shown = failure;
    shown.path = QDir::toNativeSeparators(QString::fromStdString(failure.path)).toStdString();
    return QString::fromStdString(Describe(shown, FailureLayout::Box));
}

} // namespace

void ShowMessageBox(QWidget* parent, const QString& prompt, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QApplication::applicationDisplayName() : title, prompt,
                    QMessageBox::Ok, parent);
    // Qt would otherwise guess the format and render a prompt that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ReportFailure(QWidget* parent, const Failure& failure)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), FailureText(failure),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
