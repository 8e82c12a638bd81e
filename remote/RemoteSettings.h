// The settings file's [remote] section as option words for
// ParseCommandLine ("socket = PATH" is lirc's "--socket=PATH", "grab =
// yes" evdev's "--grab"). Main thread only, like ParseCommandLine.
#pragma once

#include <SettingsFile.h>

#include <string>
#include <vector>

namespace remote {

// B_BAD_VALUE with "PATH:LINE: ..." in *problem for a line that does not
// give one of the modes' options a value it takes.
status_t RemoteSettingsWords(const kit::SettingsFile& file, std::vector<std::string>* words,
    std::string* problem);

}  // namespace remote
