#pragma once
// The reader window on Windows: shows the waiting message and offers print, save and delete
// (ReaderCommands.h). The message box holds the whole text before the window shows, its long
// lines cut (LongLines.h); the window keeps a view of the message it was given, so that deleting
// removes that message and never a newer one saved meanwhile.

#include "DropText.h"
#include "FormWin32.h"

#include <string>

class Form1 final : public Form {
public:
    Form1();

    // Fills the window with the message and shows it modeless; returns at once. The message is
    // not copied: it must outlive the window.
    void PresentMessage(const PendingMessage& message);

private:
    void Clicked(int id) override;
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    bool PrintClientArea();

    std::wstring CommonDialog1FileName_;  // the name chosen last in this run; the dialog opens on it
    PendingMessageView shown_{"", "", ""};  // the message shown, kept by the caller
};

// Shows the reader window with the message and runs it until the program ends; returns the exit
// status.
int RunReaderWindow(const PendingMessage& message);
