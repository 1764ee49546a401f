#include "Form1Win32.h"

#include "Form1Layout.h"
#include "WindowResources.h"

#include "DropFile.h"
#include "ServicesWin32.h"

using namespace ComposerForm1;

Form1::Form1()
    : Form(form, BRIEFLET_BANNER_BITMAP)
{
}

void Form1::Clicked(int id)
{
    if (id == Command2)
        Command2_Click();
    else if (id == Command3)
        Command3_Click();
}

void Form1::Command2_Click()
{
    const Status written = WriteMessageFile(ControlText(Control(from)), ControlText(Control(text)),
                                            WithCrLf(ControlText(Control(Text1))));
    if (!written) {
        // The window stays open with everything typed, so the user can try again or cancel.
        ReportFailure(Window(), written.error());
        return;
    }
    EndAtOnce(0);
}

void Form1::Command3_Click()
{
    EndAtOnce(0);
}
