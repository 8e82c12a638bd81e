// The command line of quorvant-remote: which source to run and its
// settings. Parsing uses getopt_long, so it keeps global state: call it from
// main's thread only. A refusal carries the line to print.
#pragma once

#include "RemoteAction.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace remote {

inline constexpr const char* kDefaultLircSocket = "/var/run/lirc/lircd";

struct HelpCommand {};
struct VersionCommand {};
// Keys go to the front end, player commands straight to the player, in
// the order given.
struct SendCommand {
    std::vector<RemoteAction> actions;
};
struct TerminalCommand {};
struct LircCommand {
    std::string socketPath = kDefaultLircSocket;
};
struct EvdevCommand {
    std::string device;
    bool grab = false;
};

using Command = std::variant<HelpCommand, VersionCommand, SendCommand, TerminalCommand, LircCommand,
    EvdevCommand>;

struct CommandLineError {
    std::string message;
};

// args excludes the program name. --help and --version may come anywhere
// before a "--"; a mode's options may come before or after its operands.
std::variant<Command, CommandLineError> ParseCommandLine(const std::vector<std::string_view>& args);

std::string UsageText(std::string_view program);

}  // namespace remote
