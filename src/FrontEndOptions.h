// The front end's command line and its [quorvant] settings:
//   quorvant [--display sdl|headless] [--screen WxH] [--snapshot FILE]
//            [--hide-after SECONDS] [--player-timeout SECONDS]
//            [--config FILE] | --help | --version
// Every setting is also an environment variable (QUORVANT_DISPLAY...),
// which is what the kit and the front end read: an option given on the
// command line replaces the variable, one from the settings file fills it
// only when it is unset, so the command line wins over the environment
// and the environment over the file.
//
// Main thread only, before any other thread starts (getopt's globals,
// setenv).
#pragma once

#include <SettingsFile.h>
#include <SupportDefs.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace frontend {

struct FrontEndOptions {
    bool help = false;
    bool version = false;
    // (variable, value) for each setting given, in order.
    std::vector<std::pair<const char*, std::string>> settings;
};

inline constexpr const char* kHideAfterVariable = "QUORVANT_HIDE_AFTER";

// B_OK, or B_BAD_VALUE with one line in *problem (without the program's
// name); --help and --version only alone.
status_t ParseFrontEndOptions(std::span<const std::string_view> words, FrontEndOptions* options,
    std::string* problem);

// The [quorvant] section checked and put in the environment under
// whatever is already there. B_BAD_VALUE with "PATH:LINE: ...".
status_t ApplyFrontEndSettings(const kit::SettingsFile& file, std::string* problem);

// Seconds from 0 to a day (0: never); B_BAD_VALUE leaves *period alone.
status_t ParseHideAfter(std::string_view text, bigtime_t* period);

std::string FrontEndUsage();

}  // namespace frontend
