// Times the reader's one read of a drop file (ReadPendingMessage) on each file given: the best and
// the median of RUNS reads (5 unless given), in milliseconds, and the message text's length.
//   bench_read_pending FILE... (RUNS=N in the environment)
#include "DropFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    const char* runsText = std::getenv("RUNS");
    const int runs = runsText ? std::max(1, std::atoi(runsText)) : 5;
    for (int f = 1; f < argc; ++f) {
        std::vector<double> ms;
        size_t length = 0;
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            auto message = ReadPendingMessage(argv[f]);
            const auto stop = std::chrono::steady_clock::now();
            if (!message) {
                std::fprintf(stderr, "%s: %s\n", argv[f], Describe(message.error()).c_str());
                return 1;
            }
            length = message->Message.size();
            ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-40s best %8.2f ms  median %8.2f ms  message %zu bytes\n", argv[f], ms.front(),
                    ms[ms.size() / 2], length);
    }
    return 0;
}
