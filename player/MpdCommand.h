// A command the application thread hands to the MPD thread, with the
// promise through which the outcome comes back.
#pragma once

#include "PlayerBackend.h"

#include <atomic>
#include <future>
#include <memory>

namespace player {

struct MpdCommand {
    enum class Kind { PlayPosition, Transport, RemoveCurrent, Toggle, Volume };
    Kind kind = Kind::Transport;
    int32 position = 0;                      // PlayPosition; for Volume, the level to set
    Transport transport = Transport::Play;   // Transport
    VolumeChange volume = VolumeChange::Up;  // Volume
    // Volume: the level MPD reports afterwards (-1 when it has no mixer).
    // Shared, since the waiting side may give up before the MPD thread
    // writes it.
    std::shared_ptr<std::atomic<int32>> level = nullptr;
};

struct PendingCommand {
    MpdCommand command;
    std::promise<status_t> outcome;
};

}  // namespace player
