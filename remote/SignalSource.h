// Turns SIGINT, SIGTERM, SIGHUP and SIGQUIT into an orderly end of the poll
// loop, so every source cleans up (the terminal gets its modes back) on the
// way out. BlockStopSignals must run before any thread is started; the
// source is then read on the loop's thread.
#pragma once

#include "SourceLoop.h"

namespace remote {

class SignalSource : public EventSource {
public:
    // Blocks the signals (they are then only seen through the descriptor)
    // and ignores SIGPIPE.
    static void BlockStopSignals();

    explicit SignalSource(SourceLoop& loop);
    ~SignalSource() override;
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;

    bool IsValid() const { return fFd >= 0; }
    int Fd() const override { return fFd; }
    void Ready(short revents, bigtime_t now) override;

private:
    SourceLoop& fLoop;
    int fFd = -1;
};

}  // namespace remote
