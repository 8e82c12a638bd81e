// libFuzzer target for the MPD address parser, as --mpd and MPD_HOST give
// it: an address is refused or read into a host (a port only where one
// applies), and what the player says about it never depends on the
// password. MPD_TIMEOUT's reader goes along.
#include "MpdAddress.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckDescription(const player::MpdAddress& address)
{
    player::MpdAddress withoutPassword = address;
    withoutPassword.password.clear();
    const std::string description = address.Describe();
    if (description.empty() || description != withoutPassword.Describe())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    player::MpdAddress address;
    address.host = "untouched";
    if (player::MpdAddress::Parse(text, &address) == B_OK) {
        if (address.host.empty() || address.port > 65535
            || (address.IsSocket() && address.port != 0))
            std::abort();
        CheckDescription(address);
    } else if (address.host != "untouched") {
        std::abort();
    }

    // The same text as MPD_HOST, read the way libmpdclient reads it. The
    // entry is put in place rather than copied: setenv keeps every old value.
    static std::string entry;
    entry = "MPD_HOST=" + text;
    if (text.find('\0') == std::string::npos && putenv(entry.data()) == 0)
        CheckDescription(player::MpdAddress::FromEnvironment());

    unsigned milliseconds = 0;
    if (player::ParseMpdTimeout(text, &milliseconds) == B_OK
        && (milliseconds < 1000 || milliseconds > 86400000 || milliseconds % 1000 != 0))
        std::abort();
    return 0;
}
