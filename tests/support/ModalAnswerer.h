#pragma once
// Answers the modal boxes and dialogs a test provokes, as a person would, and records what they
// said. While it lives, a timer looks for the active modal widget: a message box is read and
// confirmed with its first button, a file dialog is handed to the test's next answer.

#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QFileDialog;

class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        bool okOnly;
        QImage windowIcon;  // the icon its window carries, at 32 x 32
    };
    using DialogAnswer = std::function<void(QFileDialog&)>;

    ModalAnswerer();

    // Each file dialog that opens takes the next answer; with none left it is cancelled.
    void AnswerDialogWith(DialogAnswer answer) { dialogAnswers_.append(std::move(answer)); }

    QList<Box> boxes;
    int dialogsSeen = 0;
    QImage dialogIcon;  // the icon the last file dialog's window carried, at 32 x 32

private:
    void Look();

    QTimer timer_;
    QList<DialogAnswer> dialogAnswers_;
};

// The programs' icon (the resource :/icon.ico) at 32 x 32, as Box::windowIcon and dialogIcon hold it.
QImage ProgramIcon32();

// Dialog answers: type a name into the dialog and press Save; press Cancel.
ModalAnswerer::DialogAnswer ChooseName(const QString& path);
void CancelDialog(QFileDialog& dialog);
