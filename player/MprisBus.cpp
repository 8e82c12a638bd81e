/*
 * Opens the user's D-Bus session bus through sd-bus and, when that fails, explains it in one line
 * built around the address SessionBusAddress works out from the environment.
 */
#include "MprisBus.h"

#include <cstdlib>
#include <cstring>

namespace player {

std::string SessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && address[0] != '\0')
        return address;
    // A relative path is passed over; /run/user/1000 gives unix:path=/run/user/1000/bus.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && runtime[0] == '/')
        return std::string("unix:path=") + runtime + "/bus";
    return "(none: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set)";
}

status_t OpenSessionBus(BusPointer* bus, std::string* problem)
{
    sd_bus* opened = nullptr;
    // sd-bus looks the address up itself and returns a negative errno, hence strerror(-result)
    // below; *bus stays untouched on failure.
    const int result = sd_bus_open_user(&opened);
    if (result < 0) {
        *problem = "cannot reach the D-Bus session bus at " + SessionBusAddress() + ": "
            + std::strerror(-result)
            + " (start a session bus, or point DBUS_SESSION_BUS_ADDRESS at one)";
        return B_NO_INIT;
    }
    // Calls to the bus itself (AddMatch, ListNames) are bounded as the
    // player's are; sd-bus would wait 25 s.
    sd_bus_set_method_call_timeout(opened, kBusCallTimeoutUs);
    bus->reset(opened);
    return B_OK;
}

}  // namespace player
