// quorvant-remote: sends the remote's four keys to the Quorvant front end,
// from the command line, a terminal, lircd or a Linux input device.
#include "CommandLine.h"
#include "Modes.h"

#include <QuorvantVersion.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// Joins several lambdas into one callable by inheriting from each and exposing all their call
// operators; std::visit then picks the overload by the type of the command.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Deduces the handler types from the braces, since lambda types cannot be named.
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

int main(int argc, char** argv)
{
    // Leaves out the program name. The views point into argv, which outlives them.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = remote::ParseCommandLine(args);
    if (const auto* error = std::get_if<remote::CommandLineError>(&parsed)) {
        fprintf(stderr, "quorvant-remote: %s\n%s", error->message.c_str(),
            remote::UsageText("quorvant-remote").c_str());
        // A bad command line prints its usage on stderr and exits with 2; asked-for help goes to
        // stdout and exits with 0.
        return 2;
    }
    // All handlers must return the same type, and a command type that none of them accepts fails
    // to compile.
    return std::visit(
        Overloaded {
            [](const remote::HelpCommand&) {
                fputs(remote::UsageText("quorvant-remote").c_str(), stdout);
                return 0;
            },
            [](const remote::VersionCommand&) {
                printf("quorvant-remote %s\n", quorvant::kVersion);
                return 0;
            },
            [](const remote::SendCommand& command) { return remote::RunSend(command); },
            [](const remote::TerminalCommand& command) { return remote::RunTerminal(command); },
            [](const remote::LircCommand& command) { return remote::RunLirc(command); },
            [](const remote::EvdevCommand& command) { return remote::RunEvdev(command); },
        },
        std::get<remote::Command>(parsed));
}
