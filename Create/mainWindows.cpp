// Briefpen.exe, the composer: one window in which a message is typed and left in the drop file.
// It takes no arguments.
#include "Form1Windows.h"
#include "ServicesWindows.h"

int wmain(int, wchar_t**)
{
    SetProgramTitle("Briefpen");
    Form1 window;
    window.Show();
    return window.Run();
}
