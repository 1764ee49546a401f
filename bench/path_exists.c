/* The reference for the reader's silent start: the least a program can do to learn that no
   message is waiting, which is to test whether the drop file exists. */
#include <sys/stat.h>

#ifndef DROP_PATH
#define DROP_PATH "/var/tmp/messages.dat"
#endif

int main(void)
{
    struct stat info;
    return stat(DROP_PATH, &info) == 0 && S_ISREG(info.st_mode) ? 2 : 0;
}
