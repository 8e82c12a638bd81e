// quorvant-remote: sends the remote's four keys to the Quorvant front end,
// from the command line, a terminal, lircd or a Linux input device.
#include "Bindings.h"
#include "CommandLine.h"
#include "Modes.h"
#include "RemoteSettings.h"

#include <QuorvantVersion.h>

#include <OneLine.h>
#include <SettingsFile.h>

#include <cstdio>
#include <optional>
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

// The command line over the settings file, and the button bindings the
// file changes; nullopt once a line on stderr says what is wrong with
// either (exit 2, as for any bad option).
std::optional<remote::Command> CommandToRun(const std::vector<std::string_view>& args,
    remote::Bindings* bindings)
{
    const auto plain = remote::ParseCommandLine(args);
    if (const auto* error = std::get_if<remote::CommandLineError>(&plain)) {
        fprintf(stderr, "quorvant-remote: %s (try --help)\n", kit::OneLine(error->message).c_str());
        return std::nullopt;
    }
    const auto& asked = std::get<remote::Command>(plain);
    if (std::holds_alternative<remote::HelpCommand>(asked)
        || std::holds_alternative<remote::VersionCommand>(asked))
        return asked;
    std::string configPath;
    std::string problem;
    kit::SettingsFile file;
    std::vector<std::string> settings;
    if (kit::FindConfigOption(args, &configPath, &problem) != B_OK
        || kit::LoadSettings(configPath, &file, &problem) != B_OK
        || remote::RemoteSettingsWords(file, &settings, &problem) != B_OK
        || remote::ApplyBindings(file, bindings, &problem) != B_OK) {
        fprintf(stderr, "quorvant-remote: %s\n", kit::OneLine(problem).c_str());
        return std::nullopt;
    }
    const auto withSettings = remote::ParseCommandLine(args, settings);
    if (const auto* error = std::get_if<remote::CommandLineError>(&withSettings)) {
        fprintf(stderr, "quorvant-remote: %s\n", kit::OneLine(error->message).c_str());
        return std::nullopt;
    }
    return std::get<remote::Command>(withSettings);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    remote::Bindings bindings = remote::Bindings::Defaults();
    const std::optional<remote::Command> toRun = CommandToRun(args, &bindings);
    if (!toRun)
        return 2;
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
            [&](const remote::LircCommand& command) { return remote::RunLirc(command, bindings); },
            [&](const remote::EvdevCommand& command) {
                return remote::RunEvdev(command, bindings);
            },
            [](const remote::CecCommand& command) { return remote::RunCec(command); },
        },
        *toRun);
}
