// Runs one field lookup on a file and prints the value's length: the throughput benchmark's probe.
#include "DropFile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s KEY FILE\n", argv[0]);
        return 2;
    }
    auto value = LookupField(argv[1], argv[2]);
    if (!value) {
        std::fprintf(stderr, "%s\n", Describe(value.error()).c_str());
        return 1;
    }
    std::printf("%zu\n", value->size());
    return 0;
}
