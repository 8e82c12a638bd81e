// What a button does: one of the front end's four keys, or one of the
// player's own commands. Pure; any thread.
#pragma once

#include "PlayerCommand.h"
#include "RemoteKey.h"

#include <string>
#include <variant>

namespace remote {

using RemoteAction = std::variant<RemoteKey, PlayerCommand>;

inline std::string ActionName(const RemoteAction& action)
{
    if (const auto* key = std::get_if<RemoteKey>(&action))
        return std::string(KeyName(*key));
    return CommandName(std::get<PlayerCommand>(action));
}

}  // namespace remote
