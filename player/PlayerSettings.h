// The player's settings from every place they may come from: the command
// line over the environment (MPD_HOST, MPD_PORT) over the settings file's
// [player] section over the built-in defaults.
//
// Main thread only, like ParseOptions.
#pragma once

#include "PlayerOptions.h"

#include <SettingsFile.h>

namespace player {

// The command line alone; then, unless it asks for --help or --version,
// the settings file (--config or the default one) under it. B_BAD_VALUE
// with one line in *problem: a command-line problem as ParseOptions words
// it, a file's as "PATH:LINE: ...".
status_t ResolveOptions(std::span<const std::string_view> arguments, PlayerOptions* options,
    std::string* problem);

// The [player] section of file laid under commandLine (already parsed).
status_t ApplySettings(const kit::SettingsFile& file, PlayerOptions* commandLine,
    std::string* problem);

}  // namespace player
