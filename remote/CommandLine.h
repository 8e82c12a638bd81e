// The command line of quorvant-remote: which source to run and its
// settings. Parsing is pure; a refusal carries the line to print.
#pragma once

#include "RemoteKey.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace remote {

inline constexpr const char* kDefaultLircSocket = "/var/run/lirc/lircd";

struct HelpCommand {};
struct SendCommand { std::vector<RemoteKey> keys; };
struct TerminalCommand {};
struct LircCommand { std::string socketPath = kDefaultLircSocket; };
struct EvdevCommand {
    std::string device;
    bool grab = false;
};

using Command = std::variant<HelpCommand, SendCommand, TerminalCommand, LircCommand, EvdevCommand>;

struct CommandLineError { std::string message; };

// args excludes the program name.
std::variant<Command, CommandLineError> ParseCommandLine(const std::vector<std::string_view>& args);

std::string UsageText(std::string_view program);

}  // namespace remote
