// Brieflet, the reader: started without arguments, usually at login; its menu entry passes
// --from-menu. Any other arguments are ignored.
#include "Module1.h"
#include "WindowModuleLoader.h"

#include <cstring>

int main(int argc, char** argv)
{
    SetProgramName(argv[0]);
    return Main(argc > 1 && std::strcmp(argv[1], kFromMenuOption) == 0 ? Start::FromMenu : Start::Login);
}
