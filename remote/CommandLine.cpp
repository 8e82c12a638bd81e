#include "CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <optional>

namespace remote {

namespace {

using Result = std::variant<Command, CommandLineError>;

enum OptionCode : int {
    kHelp = 'h',
    kVersion = 0x100,
    kSocket,
    kGrab,
    kConfig,
    kDevice,
    kOsdName,
};

// Every option of every mode is known everywhere, so one given to the wrong
// mode is named as such instead of as unknown.
constexpr option kOptions[] = {
    { "help", no_argument, nullptr, kHelp },
    { "version", no_argument, nullptr, kVersion },
    { "socket", required_argument, nullptr, kSocket },
    { "grab", no_argument, nullptr, kGrab },
    { "config", required_argument, nullptr, kConfig },
    { "device", required_argument, nullptr, kDevice },
    { "osd-name", required_argument, nullptr, kOsdName },
    { nullptr, 0, nullptr, 0 },
};

struct Options {
    bool help = false;
    bool version = false;
    std::optional<std::string> socket;
    bool grab = false;
    std::optional<std::string> device;
    std::optional<std::string> osdName;
    std::vector<std::string> operands;
    int count = 0;  // options given, of any kind
};

CommandLineError Refuse(std::string message)
{
    return CommandLineError { std::move(message) };
}

// --help and --version answer alone: with other words beside them the
// command line is a mistake to point out, not to half follow.
std::optional<CommandLineError> CheckAlone(const std::vector<std::string_view>& args)
{
    for (const std::string_view word : args) {
        if (word != "--help" && word != "-h" && word != "--version" && word != "help")
            return Refuse(
                "unexpected argument '" + std::string(word) + "' beside --help or --version");
    }
    return std::nullopt;
}

std::string_view OptionMode(int code)
{
    if (code == kDevice || code == kOsdName)
        return "cec";
    return code == kSocket ? "lirc" : code == kGrab ? "evdev" : "";
}

std::string OptionName(int code)
{
    for (const option& known : kOptions) {
        if (known.name && known.val == code)
            return std::string("--") + known.name;
    }
    return std::string("-") + char(code);
}

// Runs getopt_long over words, words[0] standing in for the program name.
// With stopAtOperand the first word that is not an option ends the options
// (it is the mode); otherwise options and operands may mix until "--".
std::variant<Options, CommandLineError> ReadOptions(std::vector<std::string> words,
    bool stopAtOperand)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = int(words.size());

    Options options;
    optind = 0;  // glibc: start afresh, re-reading the optstring's flags
    opterr = 0;
    const char* shortOptions = stopAtOperand ? "+:h" : ":h";
    for (;;) {
        const int code = getopt_long(argc, argv.data(), shortOptions, kOptions, nullptr);
        if (code == -1)
            break;
        if (code == ':')
            return Refuse(
                OptionName(optopt) + (optopt == kConfig ? " needs a FILE" : " needs a path"));
        if (code == '?' && optopt >= kVersion)
            return Refuse(OptionName(optopt) + " takes no value");
        if (code == '?') {
            const std::string word = optopt
                ? std::string("-") + char(optopt)
                : std::string(argv[std::clamp(optind - 1, 1, argc - 1)]);
            return Refuse("unknown option '" + word + "'");
        }
        switch (code) {
        case kHelp:
            options.help = true;
            break;
        case kVersion:
            options.version = true;
            break;
        case kSocket:
            options.socket = optarg;
            break;
        case kGrab:
            options.grab = true;
            break;
        case kConfig:
            break;  // read before the command line, see SettingsFile.h
        case kDevice:
            options.device = optarg;
            break;
        case kOsdName:
            options.osdName = optarg;
            break;
        }
        options.count++;
    }
    // getopt_long permutes argv, not words: read the operands from argv.
    options.operands.assign(argv.begin() + std::min(optind, argc), argv.end() - 1);
    return options;
}

// Refuses the options the mode does not take.
std::optional<CommandLineError> CheckApplies(std::string_view mode, const Options& options)
{
    const std::pair<bool, int> given[]
        = { { options.socket.has_value(), kSocket }, { options.grab, kGrab },
              { options.device.has_value(), kDevice }, { options.osdName.has_value(), kOsdName } };
    for (const auto& [present, code] : given) {
        if (present && OptionMode(code) != mode) {
            return Refuse(std::string(mode) + ": " + OptionName(code) + " is an option of "
                + std::string(OptionMode(code)) + ", not of " + std::string(mode));
        }
    }
    return std::nullopt;
}

Result ParseSend(const std::vector<std::string>& words)
{
    const std::string valid = std::string(KeyNameList()) + "; " + std::string(CommandNameList());
    if (words.empty())
        return Refuse("send needs at least one key or command (" + valid + ")");
    SendCommand command;
    for (size_t i = 0; i < words.size(); i++) {
        const std::string& name = words[i];
        if (const std::optional<RemoteKey> key = ParseKeyName(name)) {
            command.actions.emplace_back(*key);
        } else if (const std::optional<PlayerCommand> playerCommand = ParseCommandName(name)) {
            command.actions.emplace_back(*playerCommand);
        } else if (NamesSetVolume(name)) {
            const std::optional<int32> level
                = i + 1 < words.size() ? ParseVolumeLevel(words[i + 1]) : std::nullopt;
            if (!level)
                return Refuse("send: volume needs a level from 0 to 100, as in 'send volume 40'");
            command.actions.emplace_back(PlayerCommand { PlayerCommand::Kind::SetVolume, *level });
            i++;
        } else {
            return Refuse("unknown key or command '" + name + "' (valid: " + valid + ")");
        }
    }
    return Command(command);
}

// A CEC OSD name is 1 to 14 printable ASCII characters.
bool IsOsdName(const std::string& name)
{
    return !name.empty() && name.size() <= 14
        && std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

Result ParseCec(const Options& options)
{
    if (!options.operands.empty())
        return Refuse("cec: unexpected argument '" + options.operands[0] + "'");
    CecCommand command;
    if (options.device) {
        if (options.device->empty())
            return Refuse("cec: --device needs a path");
        command.device = *options.device;
    }
    if (options.osdName) {
        if (!IsOsdName(*options.osdName)) {
            return Refuse("cec: --osd-name takes 1 to 14 printable ASCII characters, not '"
                + *options.osdName + "'");
        }
        command.osdName = *options.osdName;
    }
    return Command(command);
}

Result ParseMode(std::string_view mode, const Options& options)
{
    if (auto refusal = CheckApplies(mode, options))
        return *refusal;
    const std::vector<std::string>& operands = options.operands;
    if (mode == "send")
        return ParseSend(operands);
    if (mode == "tty" || mode == "lirc") {
        if (!operands.empty())
            return Refuse(std::string(mode) + ": unexpected argument '" + operands[0] + "'");
        if (mode == "tty")
            return Command(TerminalCommand {});
        if (options.socket && options.socket->empty())
            return Refuse("lirc: --socket needs a path");
        return Command(LircCommand { options.socket.value_or(kDefaultLircSocket) });
    }
    if (mode == "evdev") {
        if (operands.empty())
            return Refuse("evdev needs a device path, such as /dev/input/event3");
        if (operands.size() > 1)
            return Refuse("evdev: unexpected argument '" + operands[1] + "'");
        if (operands[0].empty())
            return Refuse("evdev: the device path is empty");
        return Command(EvdevCommand { operands[0], options.grab });
    }
    if (mode == "cec")
        return ParseCec(options);
    return Refuse("unknown mode '" + std::string(mode) + "'");
}

// Puts the mode in front of a refusal from the second pass, as in "lirc: --socket needs a path";
// options read without error pass through unchanged.
std::variant<Options, CommandLineError> Prefixed(std::string_view context,
    std::variant<Options, CommandLineError> read)
{
    if (auto* error = std::get_if<CommandLineError>(&read))
        error->message = std::string(context) + error->message;
    return read;
}

}  // namespace

std::variant<Command, CommandLineError> ParseCommandLine(const std::vector<std::string_view>& args,
    const std::vector<std::string>& settings)
{
    std::vector<std::string> words { "quorvant-remote" };
    words.insert(words.end(), args.begin(), args.end());
    auto global = ReadOptions(words, true);
    if (auto* error = std::get_if<CommandLineError>(&global))
        return *error;
    Options& front = std::get<Options>(global);
    if (front.help || front.version) {
        if (auto refusal = CheckAlone(args))
            return *refusal;
        if (front.help)
            return Command(HelpCommand {});
        return Command(VersionCommand {});
    }
    if (front.socket || front.grab || front.device || front.osdName) {
        const int code = front.socket ? kSocket
            : front.grab              ? kGrab
            : front.device            ? kDevice
                                      : kOsdName;
        return Refuse(OptionName(code) + " comes after its mode: " + std::string(OptionMode(code))
            + " " + OptionName(code)
            + (code == kSocket || code == kDevice ? " PATH"
                    : code == kOsdName            ? " NAME"
                                                  : ""));
    }
    if (front.operands.empty())
        return Refuse("no mode given");
    const std::string mode = front.operands[0];
    if (mode == "help") {
        if (auto refusal = CheckAlone(args))
            return *refusal;
        return Command(HelpCommand {});
    }

    // The settings file's options for this mode go first, so the command
    // line's own come after them and win.
    std::vector<std::string> rest(front.operands.begin(), front.operands.end());
    for (const std::string& word : settings) {
        const std::string_view name = std::string_view(word).substr(0, word.find('='));
        if (OptionModeOf(name) == mode)
            rest.insert(rest.begin() + 1, word);
    }
    auto modeOptions = Prefixed(mode + ": ", ReadOptions(rest, false));
    if (auto* error = std::get_if<CommandLineError>(&modeOptions))
        return *error;
    const Options& options = std::get<Options>(modeOptions);
    if (options.help || options.version) {
        if (auto refusal = CheckAlone(args))
            return *refusal;
        if (options.help)
            return Command(HelpCommand {});
        return Command(VersionCommand {});
    }
    return ParseMode(mode, options);
}

std::string_view OptionModeOf(std::string_view longOption)
{
    for (const option& known : kOptions) {
        if (known.name && longOption == std::string("--") + known.name)
            return OptionMode(known.val);
    }
    return {};
}

std::span<const option> OptionTable()
{
    return { kOptions, std::size(kOptions) - 1 };
}

std::string UsageText(std::string_view program)
{
    const std::string name(program);
    return "usage: " + name
        + " send KEY|COMMAND...\n"
          "       "
        + name
        + " tty\n"
          "       "
        + name
        + " lirc [--socket PATH]\n"
          "       "
        + name
        + " evdev [--grab] DEVICE\n"
          "       "
        + name
        + " cec [--device /dev/cecN] [--osd-name NAME]\n"
          "       "
        + name
        + " --help | --version\n"
          "Sends remote-control keys to the Quorvant front end, and the player's own\n"
          "commands straight to the player.\n"
          "  send KEY|COMMAND...\n"
          "                send in order, in any case: a KEY to the front end, one of\n"
          "                "
        + std::string(KeyNameList())
        + "; a COMMAND straight to the player, one of\n"
          "                prev, play, pause, toggle, stop, next, volume-up, volume-down,\n"
          "                mute, volume N (N from 0 to 100)\n"
          "  tty           read keys from this terminal: arrows Up/Down or k/j, Enter for OK,\n"
          "                Esc or Backspace for Cancel; space play/pause, > next, < previous,\n"
          "                + and - volume, s stop (straight to the player); q to quit\n"
          "  lirc          read buttons from lircd (default socket "
        + kDefaultLircSocket
        + ")\n"
          "  evdev         read a Linux input device; --grab keeps its keys from the desktop\n"
          "  cec           read the TV's remote over HDMI-CEC (default "
        + kDefaultCecDevice + ", OSD name " + kDefaultOsdName + ")\n";
}

}  // namespace remote
