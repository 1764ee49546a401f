// Brieflet.exe, the reader: started without arguments, usually at login; its Start menu shortcut
// passes --from-menu. Any other arguments are ignored.
#include "CommandLine.h"
#include "Module1.h"
#include "Prompts.h"
#include "ReaderWindow.h"
#include "ServicesWin32.h"

#include <algorithm>
#include <string_view>

int wmain(int argc, wchar_t** argv)
{
    SetProgramName(kReaderTitle);
    SetProgramTitle(kReaderTitle);
    const bool fromMenu = argc > 1 && std::ranges::equal(std::wstring_view(argv[1]), std::string_view(kFromMenuOption));
    return Main(fromMenu ? Start::FromMenu : Start::Login);
}
