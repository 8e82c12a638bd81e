// The built-in playlist of the demo player.
#pragma once

#include <string>
#include <vector>

namespace player {

// A dozen titles of varied length: short ones, one far too wide for a
// full-screen title band, and some outside ASCII (accents, CJK, an emoji),
// so every way a title can be drawn shows up without any music.
std::vector<std::string> DemoTitles();

}  // namespace player
