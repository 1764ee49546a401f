#pragma once
// The composer window on Windows: the sender, the recipient and the message, and the two commands
// that end the program, one after saving the message into the drop file, one without.

#include "FormWin32.h"

class Form1 final : public Form {
public:
    Form1();

private:
    void Clicked(int id) override;
    void Command2_Click();
    void Command3_Click();
};
