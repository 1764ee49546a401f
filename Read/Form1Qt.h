#pragma once
// The reader window: shows the waiting message and offers print, save and delete. The message
// lives in the controls; the window also keeps the copy it was given, so that deleting removes
// that message and never a newer one saved meanwhile.

#include "DropText.h"

#include <QString>
#include <QWidget>

#include <memory>

class QFileDialog;
namespace Ui {
class Form1;
}

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Fills the window with the whole message and shows it modeless; returns at once.
    void PresentMessage(PendingMessage message);

signals:
    // "Exit and Delete Message" is done with the drop file: the program is to end at once with
    // this status. The close box does not emit it; it just closes the last window.
    void Ended(int exitStatus);

private:
    void Command1_Click();  // "Print Message"
    void Command2_Click();  // "Save Message"
    void Command3_Click();  // "Exit and Delete Message"

    std::unique_ptr<Ui::Form1> ui;
    QFileDialog* CommonDialog1 = nullptr;  // kept between saves, so it opens on the last name
    QString lastSavedName_;
    PendingMessage shown_;
};
