// Keeps trying a link that may be away: when to try next (the kit's
// back-off), and what to say about it (one line per outage, one per
// recovery, through an OutageReport). Callers do the opening themselves
// and tell it how each try went; time is passed in, so it suits a poll
// loop (RetryAt as its deadline) and a thread that sleeps between tries
// (the pause Failed returns) alike.
//
// The pauses start over once a link works, or, with steadyAfter, only
// once it has stayed up that long: a link that keeps breaking soon after
// it comes up goes on backing off.
//
// Owned by one thread.
#pragma once

#include "Backoff.h"
#include "OutageReport.h"

#include <SupportDefs.h>

#include <string>
#include <utility>

namespace kit {

class Reconnect {
public:
    explicit Reconnect(OutageReport::Sink sink, Backoff backoff = {}, bigtime_t steadyAfter = 0)
        : fReport(std::move(sink)), fBackoff(backoff), fSteadyAfter(steadyAfter)
    {
    }

    // A try failed, or a working link was lost: says line unless this
    // outage was said, and returns the pause before the next try (also
    // kept as RetryAt).
    bigtime_t Failed(bigtime_t now, const std::string& line, int cause = OutageReport::kAway)
    {
        if (fReport.IsUp() && fSteadyAfter > 0 && now - fUpSince >= fSteadyAfter)
            fBackoff.Reset();
        fReport.Down(line, cause);
        const bigtime_t pause = fBackoff.Next();
        fRetryAt = now + pause;
        return pause;
    }

    // A try worked: says line when it was not working before (see
    // OutageReport::Up; Recovered says only the end of an outage).
    void Up(bigtime_t now, const std::string& line)
    {
        if (!fReport.IsUp())
            fUpSince = now;
        if (fSteadyAfter == 0)
            fBackoff.Reset();
        fReport.Up(line);
    }
    void Recovered(bigtime_t now, const std::string& line)
    {
        Up(now, fReport.IsDown() ? line : std::string());
    }

    bool IsUp() const { return fReport.IsUp(); }
    bool IsDown() const { return fReport.IsDown(); }
    // When the next try is due, once a try has failed.
    bigtime_t RetryAt() const { return fRetryAt; }
    const Backoff& Pauses() const { return fBackoff; }

private:
    OutageReport fReport;
    Backoff fBackoff;
    const bigtime_t fSteadyAfter;
    bigtime_t fUpSince = 0;
    bigtime_t fRetryAt = 0;
};

}  // namespace kit
