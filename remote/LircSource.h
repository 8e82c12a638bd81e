// A client of lircd's socket: reads the button lines it broadcasts, turns
// the standard button names into keys (with their repeat counts) and
// ignores everything else. When lircd cannot be reached or goes away, it
// tries again with back-off and says so once per outage. A path that is
// there but is not a socket is refused at the start. Loop thread only.
#pragma once

#include "Bindings.h"
#include "KeySink.h"
#include "LineSplitter.h"
#include "ReconnectingSource.h"

#include <string>

namespace remote {

class LircSource : public ReconnectingSource {
public:
    LircSource(std::string socketPath, const Bindings& bindings, KeySink& sink);

private:
    Opening Open() override;
    void Opened() override { fLines.Reset(); }
    void Closed() override { fSink.ReleasedAll(); }
    std::string Line(Change change, int error, const std::string& why) const override;
    void Bytes(std::string_view bytes, bigtime_t now) override;

    std::string fPath;
    const Bindings& fBindings;
    KeySink& fSink;
    LineSplitter fLines;
    std::string fNotSocket;  // what the path is instead, once seen
};

}  // namespace remote
