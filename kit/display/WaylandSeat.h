// A look at a Wayland compositor's globals before SDL connects to it: SDL
// releases before 2.30 crash in their video set-up when the compositor
// offers no input seat (weston's headless backend, a box with no input
// devices). Any thread may call it; it opens and closes its own connection.
#pragma once

namespace kit::display {

enum class WaylandSeat {
    kNoCompositor,  // nothing answers at $WAYLAND_DISPLAY (or wayland-0)
    kOffered,       // the compositor announces a wl_seat
    kMissing,       // it answers, but announces no wl_seat
};

WaylandSeat ProbeWaylandSeat();

}  // namespace kit::display
