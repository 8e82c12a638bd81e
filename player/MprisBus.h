// The D-Bus session bus the MPRIS backend talks on: DBUS_SESSION_BUS_ADDRESS,
// else the user's default ($XDG_RUNTIME_DIR/bus), as every session client
// finds it.
//
// Any thread; the bus it opens belongs to whoever takes it.
#pragma once

#include <SupportDefs.h>

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <string>

namespace player {

// The longest wait for any one call on the bus, the player's included.
constexpr uint64_t kBusCallTimeoutUs = 2000000;

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPointer = std::unique_ptr<sd_bus, BusCloser>;

// The address a user would check: the variable's value, or the default path.
std::string SessionBusAddress();

// B_OK with *bus connected, or an error with a one-line *problem naming the
// address and the system's reason.
status_t OpenSessionBus(BusPointer* bus, std::string* problem);

}  // namespace player
