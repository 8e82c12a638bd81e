/*
 * Remembers the link state last reported and passes a line to the sink when an event moves it to a
 * different one. Enter makes that test for the connection events; a refused command goes round it,
 * since it leaves the link state as it was.
 */
#include "OutageReport.h"

#include <utility>

namespace player {

namespace {

constexpr const char* kPasswordHint
    = "MPD wants a password: give it as MPD_HOST=PASSWORD@HOST or --mpd PASSWORD@HOST";

}  // namespace

OutageReport::OutageReport(std::string address, Sink sink)
    : fAddress(std::move(address)), fSink(std::move(sink))
{
}

void OutageReport::Connected()
{
    fCommandRefusalReported = false;
    Enter(State::Up, "connected to MPD at " + fAddress);
}

void OutageReport::Unreachable(const std::string& why)
{
    Enter(State::Down, "cannot reach MPD at " + fAddress + ": " + why + "; retrying");
}

void OutageReport::Lost(const std::string& why)
{
    Enter(State::Down, "lost MPD at " + fAddress + ": " + why + "; reconnecting");
}

void OutageReport::Refused(const std::string& why)
{
    Enter(State::Refused,
        "MPD at " + fAddress + " refused us (" + why + "); " + kPasswordHint + "; retrying");
}

void OutageReport::CommandRefused(const std::string& why)
{
    if (fCommandRefusalReported)
        return;
    fCommandRefusalReported = true;
    fSink("MPD at " + fAddress + " refused a command (" + why + "); " + kPasswordHint);
}

void OutageReport::Enter(State state, const std::string& line)
{
    // A loss followed by failed retries stays in Down and gives one line, but a refusal in between
    // is a change and is reported.
    if (fState == state)
        return;
    fState = state;
    fSink(line);
}

}  // namespace player
