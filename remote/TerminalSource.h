// Reads keys typed on a terminal (see TerminalDecoder for the keys) and
// ends the loop when the user asks to quit or the terminal goes away. The
// caller keeps the terminal raw for the source's lifetime. Loop thread only.
#pragma once

#include "KeySink.h"
#include "SourceLoop.h"
#include "TerminalDecoder.h"

#include <vector>

namespace remote {

class TerminalSource : public EventSource {
public:
    TerminalSource(int fd, KeySink& sink, SourceLoop& loop);

    int Fd() const override { return fFd; }
    std::optional<bigtime_t> Deadline() const override { return fDecoder.Deadline(); }
    void Ready(short revents, bigtime_t now) override;
    void TimeReached(bigtime_t now) override;

private:
    void Deliver(const std::vector<TerminalInput>& inputs, bigtime_t now);

    int fFd;
    KeySink& fSink;
    SourceLoop& fLoop;
    TerminalDecoder fDecoder;
};

}  // namespace remote
