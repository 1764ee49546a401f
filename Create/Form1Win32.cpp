#include "Form1Win32.h"

#include "Form1Layout.h"
#include "WindowResources.h"

#include "DropFile.h"
#include "LineBreaks.h"
#include "Prompts.h"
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

// On a failure the window stays open with everything typed, so the user can try again, shorten
// the message or cancel.
void Form1::Command2_Click()
{
    const Status written = WriteMessageFile(ControlText(Control(from)), ControlText(Control(text)),
                                            WithCrLf(ControlText(Control(Text1))));
    if (written)
        EndAtOnce(0);
    if (written.error().kind == FailureKind::TooLong)
        ShowMessageBox(Window(), kMessageTooLongPrompt);
    else
        ReportFailure(Window(), written.error());
}

void Form1::Command3_Click()
{
    EndAtOnce(0);
}
