#include "CommandLine.h"

#include <cstdio>

#ifndef BRIEFLET_VERSION
#error "BRIEFLET_VERSION must name the project's version"
#endif

StartOptions ReadStartOptions(int argc, const char* const* argv)
{
    StartOptions options;
    options.FromMenu = argc > 1 && argv[1] && std::string_view(argv[1]) == kFromMenuOption;
    options.Watch = argc > 1 && argv[1] && std::string_view(argv[1]) == kWatchOption;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help")
            options.Help = true;
        else if (argument == "--version")
            options.Version = true;
    }
    return options;
}

std::optional<int> AnswerOnTerminal(const StartOptions& options, std::string_view name,
                                    std::string_view usage)
{
    if (!options.Help && !options.Version)
        return std::nullopt;
    const std::string_view version = BRIEFLET_VERSION;
    bool written = true;
    const auto put = [&written](std::string_view text) {
        // After one short write `written` stays false, and the && skips every later write.
        written = written && std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    };
    if (options.Help) {
        put(usage);
    } else {
        put(name);
        put(" ");
        put(version);
    }
    put("\n");
    // A closed or full standard output (`brieflet --help >/dev/full`) is a failure, not silence.
    written = std::fflush(stdout) == 0 && written && !std::ferror(stdout);
    return written ? 0 : 1;
}
