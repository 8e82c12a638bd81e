// Writing a screen as a PNG file without trusting the directory it goes
// to: the picture goes into a temporary file beside the target, created
// fresh (never opened through a symlink or an existing file), written
// through its own descriptor and then renamed over the target. The file is
// its owner's alone (mode 0600): it shows what is playing. Used on the
// window thread of a headless display.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

namespace kit::display {

// Every temporary name this process may use for target, tried in order.
// Names taken by anything (a symlink included) are skipped.
std::vector<std::string> SnapshotTemporaryNames(const std::string& target);

// Writes image to target; false and *error when no temporary name was free,
// writing failed or the rename did. The target is untouched on failure.
bool WriteSnapshotFile(cairo_surface_t* image, const std::string& target, std::string* error);

}  // namespace kit::display
