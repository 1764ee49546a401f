// Runs the picture probe in this program, or (PROBE_THROUGH_MODULE) in the module named by the
// first argument, after making sure this program does not carry the pictures itself.
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#ifdef PROBE_THROUGH_MODULE
#include <dlfcn.h>
#else
#include "ProbeResources.h"
#endif

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
#ifdef PROBE_THROUGH_MODULE
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    if (QFile::exists(QStringLiteral(":/reader-banner.bmp"))) {
        std::fprintf(stderr, "the host already carries the pictures; the probe proves nothing\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto probe = reinterpret_cast<int (*)()>(dlsym(module, "ProbeResources"));
    if (probe == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    return probe() == 0 ? 0 : 1;
#else
    return CheckPictures() == 0 ? 0 : 1;
#endif
}
