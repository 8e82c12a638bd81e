/*
 * Words each change of the MPD link and hands it to fLink, whose answer to a failure is the pause
 * before the next try. Refused commands go straight to fSink instead, since the connection is
 * still up and no retry is due.
 */
#include "MpdReconnect.h"

#include <utility>

namespace player {

namespace {

constexpr const char* kPasswordHint
    = "MPD wants a password: give it as MPD_HOST=PASSWORD@HOST or --mpd PASSWORD@HOST";

// The outages said apart: refused for a password, or away.
constexpr int kAway = kit::OutageReport::kAway;
constexpr int kRefused = 1;

}  // namespace

// fSink must be declared before fLink: members are initialized in that order, and the sink has to
// be copied before it is moved from.
MpdReconnect::MpdReconnect(std::string address, Sink sink, kit::Backoff pauses)
    : fAddress(std::move(address)), fSink(sink), fLink(std::move(sink), pauses, pauses.Cap())
{
}

void MpdReconnect::Connected(bigtime_t now)
{
    // Each new connection may report one refused command again.
    fCommandRefusalSaid = false;
    fLink.Up(now, "connected to MPD at " + fAddress);
}

bigtime_t MpdReconnect::Unreachable(bigtime_t now, const std::string& why)
{
    return fLink.Failed(now, "cannot reach MPD at " + fAddress + ": " + why + "; retrying", kAway);
}

bigtime_t MpdReconnect::Lost(bigtime_t now, const std::string& why)
{
    return fLink.Failed(now, "lost MPD at " + fAddress + ": " + why + "; reconnecting", kAway);
}

bigtime_t MpdReconnect::Refused(bigtime_t now, const std::string& why)
{
    return fLink.Failed(now,
        "MPD at " + fAddress + " refused us (" + why + "); " + kPasswordHint + "; retrying",
        kRefused);
}

void MpdReconnect::CommandRefused(const std::string& why)
{
    if (fCommandRefusalSaid)
        return;
    fCommandRefusalSaid = true;
    fSink("MPD at " + fAddress + " refused a command (" + why + "); " + kPasswordHint);
}

}  // namespace player
