// An event source whose descriptor may go away and come back: an input
// device unplugged, lircd restarted, a CEC adapter unconfigured. While it
// is away the source tries again with the kit's back-off, saying one line
// when an outage starts and one when it ends (kit::Reconnect); the end of
// input or a read error is such an outage. Subclasses open the descriptor,
// word those lines and take the bytes read. Loop thread only.
#pragma once

#include "SourceLoop.h"

#include <Reconnect.h>

#include <string>
#include <string_view>

namespace remote {

class ReconnectingSource : public EventSource {
public:
    ~ReconnectingSource() override;
    ReconnectingSource(const ReconnectingSource&) = delete;
    ReconnectingSource& operator=(const ReconnectingSource&) = delete;

    // The first try: 0 whether or not the source is there yet, or the
    // errno value of a refusal that stops it (for Refusal).
    int Start(bigtime_t now);
    // The line that says why Start's refusal stops the source.
    std::string Refusal(int error) const;

    int Fd() const override { return fFd; }
    std::optional<bigtime_t> Deadline() const override;
    // Reads what arrived and hands it to Bytes; the end of input or an
    // error is an outage. A source that reads otherwise overrides it.
    void Ready(short revents, bigtime_t now) override;
    void TimeReached(bigtime_t now) override;

protected:
    ReconnectingSource();

    // How a try went: the open descriptor (handed over), or why not. A
    // refusal (the path can never be this source as it is) stops the
    // source at the start; later it is tried again like any failure.
    struct Opening {
        int fd = -1;
        int error = 0;
        bool refused = false;
    };
    static Opening Failure(int error, bool refused = false) { return { -1, error, refused }; }

    // Closes the descriptor and waits for it to come back.
    void Lost(const std::string& reason, bigtime_t now);

    // What is said (without the program's name) when a try fails (error
    // is its errno value), the source refuses the path at the start, the
    // descriptor is lost, or it opens (the first time, or after an
    // outage); why is the reason in words. An empty line is not said.
    enum class Change { CannotOpen, Refused, Lost, Opened, OpenedAgain };
    // The words for a device node that may be unplugged (every change but
    // Refused, which says what the source needs).
    static std::string DeviceLine(Change change, const std::string& path, const std::string& why);

private:
    virtual Opening Open() = 0;
    // A descriptor was just opened (drop what was half read before).
    virtual void Opened() {}
    // The descriptor was lost and closed (nothing is held down any more).
    virtual void Closed() {}
    virtual void Bytes(std::string_view /*bytes*/, bigtime_t /*now*/) {}
    virtual std::string Line(Change change, int error, const std::string& why) const = 0;

    Opening TryOpen(bigtime_t now);

    kit::Reconnect fLink;
    int fFd = -1;
};

}  // namespace remote
