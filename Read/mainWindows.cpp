// Brieflet.exe, the reader: started without arguments, usually at login. Any arguments are ignored.
#include "Module1.h"
#include "ServicesWindows.h"
#include "ReaderWindow.h"

int wmain(int, wchar_t**)
{
    SetProgramName("Brieflet");
    SetProgramTitle("Brieflet");
    return Main();
}
