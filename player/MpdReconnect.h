// When the MPD thread tries MPD again and what it says on stderr about its
// link: kit::Reconnect (the kit's back-off, one line per change of state)
// in the player's words. One line when a connection comes up (the first
// one too), one when an outage starts, nothing for the retries within it.
// An outage is MPD unreachable or lost, or MPD refusing us for want of the
// right password; that last is a configuration fault, so its line carries
// the way to give a password. A command MPD refuses while connected is
// said once per connection. Lines name MPD by the address the user gave,
// never with its password. The pauses start over only once a connection
// has stayed up for the longest pause, so one that keeps breaking soon
// after it synchronized goes on backing off.
//
// MPD thread only.
#pragma once

#include <Reconnect.h>

#include <string>

namespace player {

class MpdReconnect {
public:
    using Sink = kit::OutageReport::Sink;

    MpdReconnect(std::string address, Sink sink, kit::Backoff pauses = {});

    // The connection synchronized.
    void Connected(bigtime_t now);
    // Each gives the pause before the next try.
    bigtime_t Unreachable(bigtime_t now, const std::string& why);
    bigtime_t Lost(bigtime_t now, const std::string& why);
    bigtime_t Refused(bigtime_t now, const std::string& why);
    void CommandRefused(const std::string& why);

private:
    const std::string fAddress;
    const Sink fSink;
    kit::Reconnect fLink;
    bool fCommandRefusalSaid = false;
};

}  // namespace player
