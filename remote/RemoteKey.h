// The four keys of the remote, their names on the command line and the
// codes the front end expects as a message's `what`. Pure; any thread.
#pragma once

#include <SupportDefs.h>

#include <optional>
#include <string_view>

namespace remote {

enum class RemoteKey { Up, Down, Ok, Cancel };

// The `what` of the message that carries the key.
uint32 KeyCode(RemoteKey key);

// Lower-case name: "up", "down", "ok", "cancel".
std::string_view KeyName(RemoteKey key);

// Parses a key name in any case; nullopt for anything else.
std::optional<RemoteKey> ParseKeyName(std::string_view name);

// The valid names joined by ", ", for usage messages.
std::string_view KeyNameList();

// Up and Down step through lists and may auto-repeat; OK and Cancel act once.
inline bool IsStepKey(RemoteKey key)
{
    return key == RemoteKey::Up || key == RemoteKey::Down;
}

}  // namespace remote
