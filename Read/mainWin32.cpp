// Brieflet.exe, the reader: the logon start passes --watch, its Start menu shortcut --from-menu;
// started without arguments it makes the login start's check once. Any other arguments are
// ignored.
#include "CommandLine.h"
#include "Module1.h"
#include "Prompts.h"
#include "ReaderWindow.h"
#include "ServicesWin32.h"
#include "SessionWatch.h"

#include <algorithm>
#include <string_view>

int wmain(int argc, wchar_t** argv)
{
    SetProgramName(kReaderTitle);
    SetProgramTitle(kReaderTitle);
    const auto first = [&](const char* option) {
        return argc > 1 && std::ranges::equal(std::wstring_view(argv[1]), std::string_view(option));
    };
    if (first(kWatchOption))
        return WatchSession();
    return Main(first(kFromMenuOption) ? Start::FromMenu : Start::Login);
}
