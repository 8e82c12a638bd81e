// Checks for a front end that should cover a screen it shares with other
// programs (a compositor's panel, a window manager's dock, other windows):
// its picture against what the headless backend shows at the same size
// after the same keys. Used from the test thread.
#pragma once

#include "Programs.h"

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The smallest box around the pixels of box where a and b differ.
std::optional<PixelBox> Difference(const Screenshot& a, const Screenshot& b, const PixelBox& box);

// A player on titles in system's runtime directory (auto-advance off).
void StartPlayerOnTitles(QuorvantSystem& system, const std::vector<std::string>& titles);

// The headless pictures after the first OK, and after OK again once Cancel
// has hidden the window.
struct HeadlessPictures {
    std::optional<Screenshot> first;
    std::optional<Screenshot> again;
};
HeadlessPictures HeadlessPicturesOfTheKeys(const std::vector<std::string>& titles, int width,
    int height);

// Empty when shot shows the front end over the whole screen: its four
// corners in the background colour (nothing of anyone else's at the edges)
// and, below the title band (whose title moves), exactly expected.
// Otherwise what differs.
std::string CoversTheScreenWith(const Screenshot& shot, const Screenshot& expected);

}  // namespace e2e
