// A client of lircd's socket: reads the button lines it broadcasts, turns
// the standard button names into keys (with their repeat counts) and
// ignores everything else. When lircd cannot be reached or goes away, it
// tries again with back-off and says so once per outage. Loop thread only.
#pragma once

#include "EventLoop.h"
#include "KeySink.h"
#include "LineSplitter.h"
#include <Backoff.h>

#include <string>
#include <string_view>

namespace remote {

class LircSource : public EventSource {
public:
    LircSource(std::string socketPath, KeySink& sink);
    ~LircSource() override;
    LircSource(const LircSource&) = delete;
    LircSource& operator=(const LircSource&) = delete;

    // B_BAD_VALUE when the path cannot name a Unix socket; otherwise tries
    // the first connection and returns B_OK whether or not lircd is there.
    status_t Start(bigtime_t now);

    int Fd() const override { return fFd; }
    std::optional<bigtime_t> Deadline() const override;
    void Ready(short revents, bigtime_t now) override;
    void TimeReached(bigtime_t now) override;

private:
    void Connect(bigtime_t now);
    void Disconnect(const std::string& reason, bigtime_t now);
    void Line(std::string_view line, bigtime_t now);

    std::string fPath;
    KeySink& fSink;
    int fFd = -1;
    bigtime_t fRetryAt = 0;
    kit::Backoff fBackoff;
    LineSplitter fLines;
    bool fOutageReported = false;
};

}  // namespace remote
