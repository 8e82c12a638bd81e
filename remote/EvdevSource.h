// Reads a Linux input device (a remote that shows up as a keyboard) record
// by record and turns the remote's buttons into keys. With grab, it asks
// the kernel for the device to itself so the keys do not also reach the
// desktop; that is best effort. A device that goes away (unplugged, or a
// FIFO whose writer closed) is opened again when it comes back, polled
// with back-off. A plain file (a recording) is read once, and the loop
// ends at its end. Loop thread only.
#pragma once

#include "EventLoop.h"
#include "InputEventDecoder.h"
#include "KeySink.h"
#include <Backoff.h>

#include <string>

namespace remote {

class EvdevSource : public EventSource {
public:
    EvdevSource(std::string devicePath, bool grab, KeySink& sink, EventLoop& loop);
    ~EvdevSource() override;
    EvdevSource(const EvdevSource&) = delete;
    EvdevSource& operator=(const EvdevSource&) = delete;

    // Opens the device. A device that is not there yet is waited for; any
    // other failure (no permission, say) is returned as an errno value.
    int Start(bigtime_t now);

    int Fd() const override { return fFd; }
    std::optional<bigtime_t> Deadline() const override;
    void Ready(short revents, bigtime_t now) override;
    void TimeReached(bigtime_t now) override;

private:
    // 0, or the errno value of a failed open (the retry is then scheduled).
    int Open(bigtime_t now);
    void Grab();
    void Lost(const std::string& reason, bigtime_t now);
    void Record(const input_event& event, bigtime_t now);

    std::string fPath;
    bool fGrab;
    KeySink& fSink;
    EventLoop& fLoop;
    int fFd = -1;
    bool fPlainFile = false;
    bigtime_t fRetryAt = 0;
    kit::Backoff fBackoff;
    InputRecordBuffer fRecords;
    bool fOutageReported = false;
    bool fGrabFailureReported = false;
};

}  // namespace remote
