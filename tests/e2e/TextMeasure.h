// Widths of text as the front end's bold face draws it, measured with Pango
// and fontconfig on this machine, so a test can tell from the ink in the
// title band which title is shown. Used from the test thread.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// Width in pixels of the ink of text in "DejaVu Sans Bold" at size pixels.
int InkWidth(const std::string& text, float size);

// Index of the title whose ink width is nearest to width, or -1 when none is
// within a few pixels (or when two are about as near).
int NearestTitle(const std::vector<std::string>& titles, float size, int width);

}  // namespace e2e
