// What the player says on stderr about its link to MPD: one line when a
// connection comes up (the first one too), one when an outage starts, and
// nothing for the retries within it. An outage is MPD unreachable or lost,
// or MPD refusing us for want of the right password; that last is a
// configuration fault, so its line carries the way to give a password. A
// command MPD refuses while connected is reported once per connection.
// Lines name MPD by the address the user gave, never with its password.
//
// MPD thread only.
#pragma once

#include <functional>
#include <string>

namespace player {

class OutageReport {
public:
    using Sink = std::function<void(const std::string& line)>;

    OutageReport(std::string address, Sink sink);

    void Connected();
    void Unreachable(const std::string& why);
    void Lost(const std::string& why);
    void Refused(const std::string& why);
    void CommandRefused(const std::string& why);

private:
    enum class State { Starting, Up, Down, Refused };

    void Enter(State state, const std::string& line);

    const std::string fAddress;
    const Sink fSink;
    State fState = State::Starting;
    bool fCommandRefusalReported = false;
};

}  // namespace player
