// The command line of quorvant-player:
//   quorvant-player [--demo | --playlist FILE | --mpd [HOST[:PORT]] | --mpris[=NAME]]
//                   [--advance-every SECONDS] [--config FILE] [--help] [--version]
// Read with getopt_long, so values come as the next word or after '=',
// long names may be shortened while unambiguous, and "--" ends the
// options. The address of --mpd (the player name of --mpris) is its "="
// value or the one word left over; --advance-every belongs to the
// in-memory modes only.
//
// Main thread only (getopt keeps its state in the C library's globals).
#pragma once

#include "MpdAddress.h"

#include <SupportDefs.h>

#include <getopt.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace player {

struct PlayerOptions {
    enum class Source { Demo, Playlist, Mpd, Mpris };
    Source source = Source::Demo;
    std::string playlistPath;
    std::optional<MpdAddress> mpdAddress;  // none: MPD_HOST / MPD_PORT
    std::string mprisName;                 // after "org.mpris.MediaPlayer2."; empty: any
    bigtime_t advancePeriod = 20000000;    // 0: no auto-advance
    bool help = false;
    bool version = false;
    // Which of the above the words named, so settings from elsewhere
    // (the settings file) fill in only the rest.
    bool sourceGiven = false;
    bool advanceGiven = false;
};

// The words after the program's name. B_OK, or B_BAD_VALUE with a
// one-line *problem.
status_t ParseOptions(std::span<const std::string_view> arguments, PlayerOptions* options,
    std::string* problem);

std::string UsageText();

// The long options, for reading the settings file's [player] section
// (--config is taken before parsing and skipped by it).
std::span<const option> OptionTable();

}  // namespace player
