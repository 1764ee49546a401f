#include "ModulePosix.h"

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

std::string ProgramPath()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof self || self[0] != '/')
        return {};
    return {self, static_cast<size_t>(n)};
}

// Without the program's own path a module is not looked for at all: a relative path would load
// whatever the current folder holds there.
void* LoadModuleSymbol(const char* relativePath, const char* name, const char* programName)
{
    std::string path = ProgramPath();
    if (path.empty()) {
        std::fprintf(stderr, "%s: cannot find the module %s: the program's own path is unknown\n",
                     programName, relativePath);
        return nullptr;
    }
    path.erase(path.find_last_of('/') + 1);
    path += relativePath;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s: cannot load the module: %s\n", programName, ::dlerror());
        return nullptr;
    }
    void* symbol = ::dlsym(module, name);
    if (symbol == nullptr)
        std::fprintf(stderr, "%s: the module %s lacks %s\n", programName, path.c_str(), name);
    return symbol;
}
