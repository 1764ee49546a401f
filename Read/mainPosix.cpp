// Brieflet, the reader: started without arguments, usually at login. Any arguments are ignored.
#include "Module1.h"
#include "ReaderWindow.h"

int main(int, char** argv)
{
    SetProgramName(argv[0]);
    return Main();
}
