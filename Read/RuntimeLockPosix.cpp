#include "RuntimeLockPosix.h"

#include <cstdlib>
#include <fcntl.h>

std::string RuntimeFilePath(const std::string& name)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (folder == nullptr || folder[0] != '/')
        return {};
    return std::string(folder) + "/" + name;
}

int OpenLockFile(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}
