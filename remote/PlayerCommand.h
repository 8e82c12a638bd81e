// The player's own commands, which the remote sends straight to the player
// and never through the front end: transport, play/pause and volume. Their
// names on the command line and in bindings, and the request each becomes.
// Pure; any thread.
#pragma once

#include <Message.h>
#include <SupportDefs.h>

#include <optional>
#include <string>
#include <string_view>

namespace remote {

struct PlayerCommand {
    enum class Kind {
        Previous,
        Play,
        Pause,
        Toggle,
        Stop,
        Next,
        VolumeUp,
        VolumeDown,
        Mute,
        SetVolume
    };
    Kind kind = Kind::Toggle;
    int32 level = 0;  // SetVolume only: 0..100

    bool operator==(const PlayerCommand&) const = default;
};

// The request to the player that carries the command.
BMessage PlayerRequest(const PlayerCommand& command);

// "prev", "play", ..., "volume-up", "volume-down", "mute"; "volume N".
std::string CommandName(const PlayerCommand& command);

// A command named by one word, in any case ("previous" too); nullopt for
// anything else, "volume" included, which takes a level (ParseVolumeLevel).
std::optional<PlayerCommand> ParseCommandName(std::string_view name);
// The word "volume", in any case, which takes a level after it.
bool NamesSetVolume(std::string_view word);
// A level from 0 to 100 in decimal digits; nullopt otherwise.
std::optional<int32> ParseVolumeLevel(std::string_view text);

// The names for usage messages.
std::string_view CommandNameList();

// Volume up and down step and may repeat while held; the others act once
// per press.
inline bool IsStepCommand(const PlayerCommand& command)
{
    return command.kind == PlayerCommand::Kind::VolumeUp
        || command.kind == PlayerCommand::Kind::VolumeDown;
}

}  // namespace remote
