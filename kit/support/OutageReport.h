// What a program says about a link to something that may be away (an
// input device, a daemon's socket, MPD, the front end): one line when the
// link comes up or goes down, none for the retries within an outage. An
// outage has a cause the caller numbers (unreachable, refused, ...): a
// change of cause is a new outage and is said again. Lines go to the sink
// the owner gives (stderr, a test's list).
//
// Owned by one thread.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace kit {

class OutageReport {
public:
    using Sink = std::function<void(const std::string& line)>;
    static constexpr int kAway = 0;

    explicit OutageReport(Sink sink) : fSink(std::move(sink)) {}

    // The link works. Says line when it did not before (the first time
    // too); an empty line says nothing, for links whose first success is
    // not news.
    void Up(const std::string& line)
    {
        if (fState == State::Up)
            return;
        fState = State::Up;
        Say(line);
    }

    // The link failed or is lost. Says line unless this outage, with this
    // cause, was said already.
    void Down(const std::string& line, int cause = kAway)
    {
        if (fState == State::Down && fCause == cause)
            return;
        fState = State::Down;
        fCause = cause;
        Say(line);
    }

    // Down since it last worked (not merely never tried).
    bool IsDown() const { return fState == State::Down; }
    bool IsUp() const { return fState == State::Up; }

private:
    enum class State { Starting, Up, Down };

    void Say(const std::string& line) const
    {
        if (!line.empty() && fSink)
            fSink(line);
    }

    Sink fSink;
    State fState = State::Starting;
    int fCause = kAway;
};

}  // namespace kit
