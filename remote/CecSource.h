// The TV's own remote over HDMI-CEC, through the kernel's CEC API
// (/dev/cecN). It follows the adapter, claims a Playback logical address
// under the OSD name the TV shows, and turns the buttons the TV passes on
// into keys (held buttons repeat until released). It answers the requests
// the kernel's framework leaves to the follower; polls and the core
// requests (OSD name, physical address, CEC version) the kernel answers.
// The adapter going away is waited for, as an unplugged input device is;
// it losing its address (no TV on the cable, or someone clearing it) is
// said once, and an address cleared by someone else is claimed again.
// Loop thread only.
#pragma once

#include "CecDecoder.h"
#include "KeySink.h"
#include "ReconnectingSource.h"

#include <Backoff.h>
#include <OutageReport.h>

#include <string>

namespace remote {

class CecSource : public ReconnectingSource {
public:
    // osdName: 1 to 14 printable ASCII characters (CommandLine checks it).
    CecSource(std::string devicePath, std::string osdName, KeySink& sink);

    short Events() const override { return POLLIN | POLLPRI; }
    std::optional<bigtime_t> Deadline() const override;
    void Ready(short revents, bigtime_t now) override;
    void TimeReached(bigtime_t now) override;

private:
    Opening Open() override;
    void Opened() override;
    void Closed() override { fSink.ReleasedAll(); }
    std::string Line(Change change, int error, const std::string& why) const override;

    // Takes what the ioctl request gives until there is no more; false
    // once the adapter is lost.
    template <typename Record, typename Handle>
    bool Drain(unsigned long request, bigtime_t now, Handle handle);
    bool TakeEvents(bigtime_t now);
    bool TakeMessages(bigtime_t now);
    void Take(const cec_msg& message, bigtime_t now);
    void StateChanged(const cec_event_state_change& state, bigtime_t now);
    void Claim(bigtime_t now);
    void Send(const CecInput& answer);

    std::string fPath;
    std::string fOsdName;
    KeySink& fSink;
    bool fCanClaim = false;  // the adapter lets us choose its addresses
    std::string fRefusal;    // why the device cannot be followed, once seen
    CecKeyTracker fKeys;
    kit::OutageReport fTv;  // whether we have an address the TV can reach
    kit::Backoff fClaimPauses;
    std::optional<bigtime_t> fClaimAt;  // a claim again after someone cleared ours
};

}  // namespace remote
