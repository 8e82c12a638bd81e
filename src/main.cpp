// The front end: a full-screen menu for the player, worked by key messages
// from a remote-control source. Its settings come from the environment (the
// display's, and how long it waits for the player); the command line only
// answers --help and --version as Unix programs do.
#include "App.h"
#include "PlayerTimeout.h"

#include <QuorvantVersion.h>

#include <getopt.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kUsage = "usage: quorvant [--help | --version]\n";

enum class Request { Run, Help, Version, Refuse };

// Every argument is looked at, so `quorvant --help --bogus` is refused
// rather than half understood.
Request ParseCommandLine(int argc, char** argv)
{
    static const option kOptions[] = {
        { "help", no_argument, nullptr, 'h' },
        { "version", no_argument, nullptr, 'V' },
        { nullptr, 0, nullptr, 0 },
    };
    Request request = Request::Run;
    bool refused = false;
    int option = 0;
    // Leading '+': stop at the first word that is not an option (no
    // reordering), so it is reported below as unexpected.
    while ((option = getopt_long(argc, argv, "+h", kOptions, nullptr)) != -1) {
        if (option == 'h' && request != Request::Version)
            request = Request::Help;
        else if (option == 'V' && request != Request::Help)
            request = Request::Version;
        else if (option != 'h' && option != 'V')
            refused = true;  // getopt_long has said what was wrong
    }
    if (optind < argc) {
        std::fprintf(stderr, "quorvant: unexpected argument '%s'\n", argv[optind]);
        refused = true;
    }
    return refused ? Request::Refuse : request;
}

void PrintHelp()
{
    std::fputs(kUsage, stdout);
    std::fputs("\n"
               "A full-screen front end for quorvant-player, worked by the keys that\n"
               "quorvant-remote sends. It starts hidden; OK shows it.\n"
               "\n"
               "  -h, --help     print this help and exit\n"
               "      --version  print the version and exit\n"
               "\n"
               "The display is chosen with QUORVANT_DISPLAY (sdl or headless); see quorvant(1).\n",
        stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    switch (ParseCommandLine(argc, argv)) {
    case Request::Help:
        PrintHelp();
        return 0;
    case Request::Version:
        std::printf("quorvant %s\n", quorvant::kVersion);
        return 0;
    case Request::Refuse:
        std::fputs(kUsage, stderr);
        return 2;
    case Request::Run:
        break;
    }
    bigtime_t timeout = 0;
    const char* timeoutText = std::getenv(frontend::kPlayerTimeoutVariable);
    if (timeoutText != nullptr && frontend::ParsePlayerTimeout(timeoutText, &timeout) != B_OK) {
        std::fprintf(stderr,
            "quorvant: %s='%s' is not a number of seconds from 0.01 to 60; "
            "set it to one or unset it (the default is 0.5)\n",
            frontend::kPlayerTimeoutVariable, timeoutText);
        return 2;
    }
#ifdef M_ARENA_MAX
    // Few threads allocate here, yet each arena keeps partly used pages of
    // its own, even those of the threads Pango starts briefly while it
    // loads fonts: one arena keeps the heap about a quarter megabyte smaller.
    mallopt(M_ARENA_MAX, 1);
#endif
    // The application's loop runs inside the constructor.
    const auto app = std::make_unique<TApp>();
    return 0;
}
