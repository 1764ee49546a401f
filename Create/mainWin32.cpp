// Briefpen.exe, the composer: one window in which a message is typed and left in the drop file.
// It takes no arguments.
#include "Form1Win32.h"
#include "Prompts.h"
#include "ServicesWin32.h"

int wmain(int, wchar_t**)
{
    SetProgramTitle(kComposerTitle);
    Form1 window;
    window.Show();
    return window.Run();
}
