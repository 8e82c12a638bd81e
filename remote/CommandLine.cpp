#include "CommandLine.h"

namespace remote {

namespace {

using Result = std::variant<Command, CommandLineError>;

CommandLineError Refuse(std::string message)
{
    return CommandLineError{std::move(message)};
}

Result ParseSend(const std::vector<std::string_view>& args)
{
    if (args.size() < 2)
        return Refuse("send needs at least one key (" + std::string(KeyNameList()) + ")");
    SendCommand command;
    for (size_t i = 1; i < args.size(); i++) {
        const std::optional<RemoteKey> key = ParseKeyName(args[i]);
        if (!key) {
            return Refuse("unknown key '" + std::string(args[i]) + "' (valid keys: "
                + std::string(KeyNameList()) + ")");
        }
        command.keys.push_back(*key);
    }
    return Command(command);
}

Result ParseLirc(const std::vector<std::string_view>& args)
{
    LircCommand command;
    constexpr std::string_view kSocketEquals = "--socket=";
    for (size_t i = 1; i < args.size(); i++) {
        if (args[i] == "--socket" && i + 1 < args.size())
            command.socketPath = args[++i];
        else if (args[i].starts_with(kSocketEquals))
            command.socketPath = args[i].substr(kSocketEquals.size());
        else
            return Refuse("lirc: unexpected argument '" + std::string(args[i]) + "'");
    }
    if (command.socketPath.empty())
        return Refuse("lirc: --socket needs a path");
    return Command(command);
}

Result ParseEvdev(const std::vector<std::string_view>& args)
{
    EvdevCommand command;
    for (size_t i = 1; i < args.size(); i++) {
        if (args[i] == "--grab")
            command.grab = true;
        else if (command.device.empty() && !args[i].empty() && !args[i].starts_with("-"))
            command.device = args[i];
        else
            return Refuse("evdev: unexpected argument '" + std::string(args[i]) + "'");
    }
    if (command.device.empty())
        return Refuse("evdev needs a device path, such as /dev/input/event3");
    return Command(command);
}

}  // namespace

std::variant<Command, CommandLineError> ParseCommandLine(const std::vector<std::string_view>& args)
{
    if (args.empty())
        return Refuse("no mode given");
    const std::string_view mode = args[0];
    if (mode == "--help" || mode == "-h" || mode == "help")
        return Command(HelpCommand{});
    if (mode == "send")
        return ParseSend(args);
    if (mode == "tty") {
        if (args.size() > 1)
            return Refuse("tty: unexpected argument '" + std::string(args[1]) + "'");
        return Command(TerminalCommand{});
    }
    if (mode == "lirc")
        return ParseLirc(args);
    if (mode == "evdev")
        return ParseEvdev(args);
    return Refuse("unknown mode '" + std::string(mode) + "'");
}

std::string UsageText(std::string_view program)
{
    const std::string name(program);
    return "usage: " + name + " send KEY...\n"
        "       " + name + " tty\n"
        "       " + name + " lirc [--socket PATH]\n"
        "       " + name + " evdev DEVICE [--grab]\n"
        "       " + name + " --help\n"
        "Sends remote-control keys to the Quorvant front end.\n"
        "  send KEY...   send the keys in order; KEY is one of: "
        + std::string(KeyNameList()) + " (any case)\n"
        "  tty           read keys from this terminal: arrows Up/Down or k/j, Enter for OK,\n"
        "                Esc or Backspace for Cancel, q to quit\n"
        "  lirc          read buttons from lircd (default socket " + kDefaultLircSocket + ")\n"
        "  evdev         read a Linux input device; --grab keeps its keys from the desktop\n";
}

}  // namespace remote
