/*
 * Translates player commands between their three forms: the Kind used in the program, the word a
 * user writes, and the message sent to the player. One table drives all three directions. Setting
 * the volume stands apart, because it carries a level: it has its own request, and its word and
 * number are parsed separately.
 */
#include "PlayerCommand.h"

#include <QuorvantProtocol.h>

#include <array>
#include <cctype>

namespace remote {

namespace {

using Kind = PlayerCommand::Kind;

struct CommandRow {
    Kind kind;
    std::string_view name;
    uint32 code;
};

// Each Kind needs a row here: RowOf falls back to the first one, so a kind left out would be named
// and sent as "prev".
constexpr std::array<CommandRow, 10> kCommands { {
    { Kind::Previous, "prev", quorvant::kTransportPrevious },
    { Kind::Play, "play", quorvant::kTransportPlay },
    { Kind::Pause, "pause", quorvant::kTransportPause },
    { Kind::Toggle, "toggle", quorvant::kTransportToggle },
    { Kind::Stop, "stop", quorvant::kTransportStop },
    { Kind::Next, "next", quorvant::kTransportNext },
    { Kind::VolumeUp, "volume-up", quorvant::kVolumeUp },
    { Kind::VolumeDown, "volume-down", quorvant::kVolumeDown },
    { Kind::Mute, "mute", quorvant::kVolumeMute },
    { Kind::SetVolume, "volume", quorvant::kVolumeSet },
} };

const CommandRow& RowOf(Kind kind)
{
    for (const CommandRow& row : kCommands) {
        if (row.kind == kind)
            return row;
    }
    return kCommands[0];  // unreachable: every enumerator has a row
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast matters: tolower is undefined for negative values other than EOF, which a plain
    // char can hold.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

BMessage PlayerRequest(const PlayerCommand& command)
{
    // The level has to travel with the request, so this kind does not go through the table's code.
    if (command.kind == Kind::SetVolume)
        return quorvant::SetVolumeRequest(command.level);
    return quorvant::TransportRequest(RowOf(command.kind).code);
}

std::string CommandName(const PlayerCommand& command)
{
    std::string name(RowOf(command.kind).name);
    if (command.kind == Kind::SetVolume)
        name += " " + std::to_string(command.level);
    return name;
}

std::optional<PlayerCommand> ParseCommandName(std::string_view name)
{
    const std::string lower = Lower(name);
    if (lower == "previous")
        return PlayerCommand { Kind::Previous };
    for (const CommandRow& row : kCommands) {
        // Skipping SetVolume makes a bare "volume" fail instead of yielding a command with level
        // 0.
        if (row.kind != Kind::SetVolume && row.name == lower)
            return PlayerCommand { row.kind };
    }
    return std::nullopt;
}

bool NamesSetVolume(std::string_view word)
{
    return Lower(word) == "volume";
}

std::optional<int32> ParseVolumeLevel(std::string_view text)
{
    // Three digits keep the sum at 999 or less, so it cannot overflow before the range check.
    // "045" gives 0, 4, then 45; "0100" is turned away by its length alone.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int32 level = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        level = level * 10 + (c - '0');
    }
    if (level > quorvant::kVolumeMax)
        return std::nullopt;
    return level;
}

std::string_view CommandNameList()
{
    // Written out by hand, so a change to the table's names has to be repeated here.
    return "prev, play, pause, toggle, stop, next, volume-up, volume-down, mute, volume N";
}

}  // namespace remote
