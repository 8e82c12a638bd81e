// A command the application thread hands to the MPD thread, with the
// promise through which the outcome comes back.
#pragma once

#include "PlayerBackend.h"

#include <future>

namespace player {

struct MpdCommand {
    enum class Kind { PlayPosition, Transport, RemoveCurrent };
    Kind kind = Kind::Transport;
    int32 position = 0;                     // PlayPosition
    Transport transport = Transport::Play;  // Transport
};

struct PendingCommand {
    MpdCommand command;
    std::promise<status_t> outcome;
};

}  // namespace player
