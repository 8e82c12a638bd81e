// The command line of quorvant-remote: which source to run and its
// settings. Parsing uses getopt_long, so it keeps global state: call it from
// main's thread only. A refusal carries the line to print.
#pragma once

#include "RemoteAction.h"

#include <getopt.h>

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace remote {

inline constexpr const char* kDefaultLircSocket = "/var/run/lirc/lircd";
inline constexpr const char* kDefaultCecDevice = "/dev/cec0";
inline constexpr const char* kDefaultOsdName = "Quorvant";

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

struct CecCommand {
    std::string device = kDefaultCecDevice;
    std::string osdName = kDefaultOsdName;  // what the TV shows for the box
};

using Command = std::variant<HelpCommand, VersionCommand, SendCommand, TerminalCommand, LircCommand,
    EvdevCommand, CecCommand>;

struct CommandLineError {
    std::string message;
};

// args excludes the program name. --help and --version may come anywhere
// before a "--" but only alone; a mode's options may come before or after
// its operands. settings are option words from the settings file
// ("--socket=PATH", "--grab"): those of the chosen mode apply under the
// command line's own.
std::variant<Command, CommandLineError> ParseCommandLine(const std::vector<std::string_view>& args,
    const std::vector<std::string>& settings = {});

// The mode a long option ("--socket") belongs to; "" for none or unknown.
std::string_view OptionModeOf(std::string_view longOption);

// The long options, for reading the settings file's [remote] section.
std::span<const option> OptionTable();

std::string UsageText(std::string_view program);

}  // namespace remote
