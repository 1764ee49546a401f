#pragma once
// The reader window: shows the waiting message and offers print, save and delete.

#include "DropText.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    // Fills the window with the message and shows it modeless; returns at once.
    void PresentMessage(const PendingMessage& message);

private:
    QLabel* lblFrom;
    QLabel* lblTo;
    QPlainTextEdit* Text1;
    PendingMessage shown_;
};
