// Where to find MPD and how to log in: parsed from the command line's
// HOST[:PORT], or taken from MPD_HOST / MPD_PORT the way libmpdclient reads
// them (MPD_HOST takes no port: "host:6601" there is a host name). Describe
// says what was understood, never with the password.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <string_view>

namespace player {

struct MpdAddress {
    std::string host;      // empty: libmpdclient's built-in defaults
    unsigned port = 0;     // 0: MPD_PORT, else 6600 (ignored for sockets)
    std::string password;  // empty: none

    // "[password@]host[:port]", "[password@]/path/socket",
    // "[password@]@abstract", "[v6]:port". B_BAD_VALUE when malformed.
    static status_t Parse(std::string_view text, MpdAddress* address);
    // MPD_HOST and MPD_PORT as libmpdclient understands them.
    static MpdAddress FromEnvironment();

    bool IsSocket() const { return !host.empty() && (host[0] == '/' || host[0] == '@'); }
    std::string Describe() const;
};

// MPD_TIMEOUT as libmpdclient's clients take it: whole seconds, above 0
// (at most a day here). B_BAD_VALUE for anything else.
status_t ParseMpdTimeout(std::string_view text, unsigned* timeoutMs);

}  // namespace player
