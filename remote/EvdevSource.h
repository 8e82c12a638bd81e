// Reads a Linux input device (a remote that shows up as a keyboard) record
// by record and turns the remote's buttons into keys. With grab, it asks
// the kernel for the device to itself so the keys do not also reach the
// desktop; that is best effort. A device that is not there yet, or goes
// away, is waited for and opened again when it comes back. Anything else
// must answer EVIOCGVERSION as an input device does; the one exception is
// a FIFO, read as a stream of recorded input_event records (how tests and
// scripts feed it). Loop thread only.
#pragma once

#include "Bindings.h"
#include "InputEventDecoder.h"
#include "KeySink.h"
#include "ReconnectingSource.h"

#include <string>

namespace remote {

class EvdevSource : public ReconnectingSource {
public:
    EvdevSource(std::string devicePath, bool grab, const Bindings& bindings, KeySink& sink);

private:
    Opening Open() override;
    void Opened() override;
    void Closed() override;
    void Bytes(std::string_view bytes, bigtime_t now) override;
    std::string Line(Change change, int error, const std::string& why) const override;
    void Grab();

    std::string fPath;
    bool fGrab;
    const Bindings& fBindings;
    KeySink& fSink;
    InputRecordBuffer fRecords;
    bool fGrabFailureReported = false;
};

}  // namespace remote
