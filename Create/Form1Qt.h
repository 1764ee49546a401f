#pragma once
// The composer window: the sender, the recipient and the message, and the two commands that end
// the program, one after saving the message into the drop file, one without.

#include <QWidget>

#include <memory>

struct Failure;
namespace Ui {
class Form1;
}

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

signals:
    // The program is to end now, with nothing more handled (main() ends it on this).
    void Ended();

private:
    void Command2_Click();  // "Exit and Save Message"
    void Command3_Click();  // "Exit and Cancel Message"

    std::unique_ptr<Ui::Form1> ui;
};

// The box for a save that failed, over `window`, which stays open with everything typed: a
// message too long for the drop file (FailureKind::TooLong) is told so; any other failure gets
// the platform error report.
void ShowSaveFailure(QWidget* window, const Failure& failure);
