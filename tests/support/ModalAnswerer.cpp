#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

ModalAnswerer::ModalAnswerer()
{
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Look);
    timer_.start(10);
}

namespace {

QImage Icon32(const QWidget& window)
{
    return window.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void ModalAnswerer::Look()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        const QList<QAbstractButton*> buttons = box->buttons();
        const bool okOnly = buttons.size() == 1 && box->standardButton(buttons.first()) == QMessageBox::Ok;
        boxes.append({box->windowTitle(), box->text(), box->icon(), okOnly, Icon32(*box)});
        buttons.isEmpty() ? box->reject() : buttons.first()->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        ++dialogsSeen;
        dialogIcon = Icon32(*dialog);
        if (dialogAnswers_.isEmpty())
            CancelDialog(*dialog);
        else
            dialogAnswers_.takeFirst()(*dialog);
    }
}

QImage ProgramIcon32()
{
    return QImage(QStringLiteral(":/icon.ico")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

ModalAnswerer::DialogAnswer ChooseName(const QString& path)
{
    return [path](QFileDialog& dialog) {
        // These object names belong to Qt's own widget dialog.
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QAbstractButton* save = buttons->button(QDialogButtonBox::Save);
        if (!save || !save->isEnabled()) {
            // Cancelled first because QFAIL returns at once, and an open dialog would keep the
            // test waiting.
            CancelDialog(dialog);
            QFAIL(qPrintable(QStringLiteral("the dialog would not save as ") + path));
        }
        save->click();
    };
}

void CancelDialog(QFileDialog& dialog)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    buttons->button(QDialogButtonBox::Cancel)->click();
}
