// The command line of quorvant-player:
//   quorvant-player [--demo | --playlist FILE | --mpd [HOST[:PORT]]]
//                   [--advance-every SECONDS] [--help]
// Options taking a value accept it as the next word or after '='.
#pragma once

#include "MpdAddress.h"

#include <SupportDefs.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace player {

struct PlayerOptions {
    enum class Source { Demo, Playlist, Mpd };
    Source source = Source::Demo;
    std::string playlistPath;
    std::optional<MpdAddress> mpdAddress;      // none: MPD_HOST / MPD_PORT
    bigtime_t advancePeriod = 20000000;        // 0: no auto-advance
    bool help = false;
};

// B_OK, or B_BAD_VALUE with a one-line *problem.
status_t ParseOptions(std::span<const std::string_view> arguments, PlayerOptions* options,
    std::string* problem);

std::string UsageText();

}  // namespace player
