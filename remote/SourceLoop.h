// One poll loop over the remote's event sources (a terminal, the lircd
// socket, an input device, a CEC adapter, the signal descriptor). Each
// source names the descriptor it wants watched, which changes as it
// reconnects, and optionally a time it wants to be woken at (a reconnect,
// a lone Escape, a held key's next step). Everything runs on the thread
// that calls Run.
//
// Not the kit's looper loop: that one serves a message queue, a lock and
// handlers across threads, and takes descriptors one by one with callbacks.
// The remote receives no messages and has one thread; asking each source
// each round for its descriptor and deadline keeps reconnects and timers
// in the sources, with nothing to register or take back.
#pragma once

#include <SupportDefs.h>

#include <poll.h>

#include <optional>
#include <vector>

namespace remote {

class EventSource {
public:
    virtual ~EventSource() = default;

    // The descriptor to watch for input, or -1 while there is none.
    virtual int Fd() const = 0;
    // What to watch it for (poll's events).
    virtual short Events() const { return POLLIN; }
    // When TimeReached is due, if at all.
    virtual std::optional<bigtime_t> Deadline() const { return std::nullopt; }
    // The descriptor is readable, or hung up (revents says which).
    virtual void Ready(short revents, bigtime_t now) = 0;
    virtual void TimeReached(bigtime_t /*now*/) {}
};

class SourceLoop {
public:
    // The source must outlive the loop's Run.
    void Add(EventSource& source);
    // Polls until Quit; returns the exit code Quit was given, or 1 when
    // polling itself failed.
    int Run();
    void Quit(int exitCode);

private:
    bool RunOnce();

    std::vector<EventSource*> fSources;
    std::optional<int> fExitCode;
};

}  // namespace remote
