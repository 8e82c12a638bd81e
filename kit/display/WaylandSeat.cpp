#include "WaylandSeat.h"

#include <wayland-client.h>

#include <cstring>

namespace kit::display {

namespace {

void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0)
        *static_cast<bool*>(data) = true;
}

void OnGlobalRemoved(void*, wl_registry*, uint32_t)
{
}

constexpr wl_registry_listener kRegistryListener = { OnGlobal, OnGlobalRemoved };

}  // namespace

// One round trip after asking for the registry: the compositor sends every
// global it has before it answers the round trip's sync.
WaylandSeat ProbeWaylandSeat()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return WaylandSeat::kNoCompositor;
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &seat);
    const int status = wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (status < 0)
        return WaylandSeat::kNoCompositor;
    return seat ? WaylandSeat::kOffered : WaylandSeat::kMissing;
}

}  // namespace kit::display
