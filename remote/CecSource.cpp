/*
 * Runs one CEC adapter as a non-blocking device: Open checks it and starts following it, Opened
 * claims an address, and Ready drains first its events, then its messages. The outcome of a claim
 * arrives later as a state-change event, so StateChanged, not Claim, reports success. Messages
 * pass through DecodeCecMessage and become sink actions or answers to the TV. fClaimAt holds the
 * time of a pending claim and drives Deadline and TimeReached while the device is open; while it
 * is closed, the base class drives both.
 */
#include "CecSource.h"

#include "Say.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace remote {

namespace {

// Passed to fTv.Down to tell a missing TV from a missing address.
enum TvOutage { kNoTv, kNoAddress };

// Open passes Failure false for these errors and true for any other.
bool MeansNotThere(int error)
{
    return error == ENOENT || error == ENODEV || error == ENXIO;
}

std::string PhysicalAddress(uint16 address)
{
    char text[16];
    snprintf(text, sizeof text, "%x.%x.%x.%x", address >> 12, (address >> 8) & 0xf,
        (address >> 4) & 0xf, address & 0xf);
    return text;
}

cec_log_addrs PlaybackAddress(const std::string& osdName)
{
    cec_log_addrs addresses {};
    addresses.cec_version = CEC_OP_CEC_VERSION_1_4;
    addresses.vendor_id = CEC_VENDOR_ID_NONE;
    // The passthrough keeps the adapter's input device working for those
    // who read it with evdev instead.
    addresses.flags = CEC_LOG_ADDRS_FL_ALLOW_UNREG_FALLBACK | CEC_LOG_ADDRS_FL_ALLOW_RC_PASSTHRU;
    addresses.num_log_addrs = 1;
    addresses.log_addr_type[0] = CEC_LOG_ADDR_TYPE_PLAYBACK;
    addresses.primary_device_type[0] = CEC_OP_PRIM_DEVTYPE_PLAYBACK;
    addresses.all_device_types[0] = CEC_OP_ALL_DEVTYPE_PLAYBACK;
    // copy adds no terminator. Stopping one byte short leaves the last zero of the cleared struct
    // to end the name, which IsOurs relies on when it compares.
    osdName.copy(addresses.osd_name, sizeof addresses.osd_name - 1);
    return addresses;
}

bool IsOurs(const cec_log_addrs& addresses, const std::string& osdName)
{
    return addresses.num_log_addrs == 1 && addresses.log_addr_type[0] == CEC_LOG_ADDR_TYPE_PLAYBACK
        && strncmp(addresses.osd_name, osdName.c_str(), sizeof addresses.osd_name) == 0;
}

}  // namespace

CecSource::CecSource(std::string devicePath, std::string osdName, KeySink& sink)
    : fPath(std::move(devicePath)), fOsdName(std::move(osdName)), fSink(sink), fTv(Say)
{
}

CecSource::Opening CecSource::Open()
{
    // Cleared on each attempt, so that Line does not explain a failed open with the reason from an
    // earlier try.
    fRefusal.clear();
    // Drain depends on O_NONBLOCK: it calls until EAGAIN, and on a blocking descriptor it would
    // hang the loop once the queue is empty.
    const int fd = open(fPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failure(errno, !MeansNotThere(errno));
    cec_caps caps {};
    if (ioctl(fd, CEC_ADAP_G_CAPS, &caps) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        close(fd);
        fRefusal = "not a CEC device";
        return Failure(error, true);
    }
    // Following the adapter is what lets its messages reach us at all.
    uint32 mode = CEC_MODE_INITIATOR | CEC_MODE_FOLLOWER;
    if (ioctl(fd, CEC_S_MODE, &mode) != 0) {
        const int error = errno;
        close(fd);
        fRefusal = "cannot follow it, another program may hold it for itself";
        return Failure(error, true);
    }
    fCanClaim = (caps.capabilities & CEC_CAP_LOG_ADDRS) != 0;
    return { fd };
}

void CecSource::Opened()
{
    // State from the previous connection must not carry over: a button held when the adapter
    // vanished would make the next press a repeat, and an old claim time would fire against the
    // new descriptor.
    fKeys.Released();
    fTv = kit::OutageReport(Say);
    fClaimPauses.Reset();
    fClaimAt.reset();
    if (!fCanClaim) {
        Say(fPath + " chooses its own addresses; following them as they are");
        return;
    }
    Claim(system_time());
}

void CecSource::Claim(bigtime_t now)
{
    fClaimAt.reset();
    // Starts zeroed, so if the query fails num_log_addrs is 0 and the clearing step is skipped.
    cec_log_addrs current {};
    if (ioctl(Fd(), CEC_ADAP_G_LOG_ADDRS, &current) == 0 && IsOurs(current, fOsdName))
        return;
    // The adapter holds one set of addresses: another set (a Playback
    // device of another name, say) must go before ours is claimed.
    cec_log_addrs none {};
    if (current.num_log_addrs != 0)
        ioctl(Fd(), CEC_ADAP_S_LOG_ADDRS, &none);
    cec_log_addrs ours = PlaybackAddress(fOsdName);
    // EBUSY is not treated as a failure here: it reports no outage and sets no retry.
    if (ioctl(Fd(), CEC_ADAP_S_LOG_ADDRS, &ours) != 0 && errno != EBUSY) {
        fTv.Down("cannot claim an address on " + fPath + " (" + strerror(errno) + "); trying again",
            kNoAddress);
        fClaimAt = now + fClaimPauses.Next();
    }
}

std::optional<bigtime_t> CecSource::Deadline() const
{
    if (Fd() < 0)
        return ReconnectingSource::Deadline();
    return fClaimAt;
}

void CecSource::TimeReached(bigtime_t now)
{
    // The same split as in Deadline. The time is checked again, so waking early does not claim
    // early.
    if (Fd() < 0)
        ReconnectingSource::TimeReached(now);
    else if (fClaimAt && *fClaimAt <= now)
        Claim(now);
}

void CecSource::Ready(short revents, bigtime_t now)
{
    // An adapter that went away reports an error and a hang-up; the calls
    // then fail with ENODEV, which ends in Lost.
    if ((revents & (POLLPRI | POLLERR | POLLHUP)) && !TakeEvents(now))
        return;
    // Reached only if the events did not end in Lost, so messages are not read from an adapter
    // already given up.
    if (revents & (POLLIN | POLLERR | POLLHUP))
        TakeMessages(now);
}

template <typename Record, typename Handle>
bool CecSource::Drain(unsigned long request, bigtime_t now, Handle handle)
{
    for (;;) {
        Record record {};
        // EINTR ends the round just as an empty queue does; whatever is still queued keeps the
        // descriptor ready for the next poll. After any other error the source is lost, and a
        // caller that gets false must leave the adapter alone.
        if (ioctl(Fd(), request, &record) != 0) {
            if (errno == EAGAIN || errno == EINTR)
                return true;
            Lost(strerror(errno), now);
            return false;
        }
        handle(record);
    }
}

bool CecSource::TakeEvents(bigtime_t now)
{
    return Drain<cec_event>(CEC_DQEVENT, now, [&](const cec_event& event) {
        // state_change is one member of a union and holds meaning only for this event type.
        if (event.event == CEC_EVENT_STATE_CHANGE)
            StateChanged(event.state_change, now);
    });
}

bool CecSource::TakeMessages(bigtime_t now)
{
    return Drain<cec_msg>(CEC_RECEIVE, now, [&](const cec_msg& message) { Take(message, now); });
}

void CecSource::Take(const cec_msg& message, bigtime_t now)
{
    const CecInput input = DecodeCecMessage(message);
    switch (input.kind) {
    case CecInput::Kind::Ignore:
        break;
    case CecInput::Kind::Pressed:
        // The tracker returns nothing for a command with no action, yet still remembers it as
        // held.
        if (const auto pressed = fKeys.Pressed(input.uiCommand, now))
            fSink.Act(pressed->action, pressed->repeat, now);
        break;
    case CecInput::Kind::Released:
        fKeys.Released();
        fSink.ReleasedAll();
        break;
    case CecInput::Kind::Answer:
        Send(input);
        break;
    }
}

void CecSource::StateChanged(const cec_event_state_change& state, bigtime_t now)
{
    if (state.log_addr_mask != 0) {
        // The lowest set bit is the address: a mask of 0x0010 gives 4. The test above also keeps
        // zero out, for which the builtin is undefined.
        const int address = __builtin_ctz(state.log_addr_mask);
        fClaimPauses.Reset();
        // The name the adapter has, which is ours unless another program
        // set the addresses while ours were being claimed.
        cec_log_addrs current {};
        const std::string name = ioctl(Fd(), CEC_ADAP_G_LOG_ADDRS, &current) == 0
            ? std::string(current.osd_name, strnlen(current.osd_name, sizeof current.osd_name))
            : fOsdName;
        fTv.Up("the TV can reach us on " + fPath + " as \"" + name + "\" (logical address "
            + std::to_string(address) + ", physical address " + PhysicalAddress(state.phys_addr)
            + ")");
        return;
    }
    if (state.phys_addr == CEC_PHYS_ADDR_INVALID) {
        // The framework claims our address again by itself once a TV is there.
        fTv.Down(fPath + " is not connected to a TV; waiting for one", kNoTv);
        return;
    }
    cec_log_addrs current {};
    // The adapter is asked for its present state because an event may be old. A claim under way
    // also has an empty mask but already counts one address, so clearing the old set in Claim is
    // not mistaken for someone else's doing. A claim already scheduled keeps its time.
    if (fCanClaim && ioctl(Fd(), CEC_ADAP_G_LOG_ADDRS, &current) == 0 && current.num_log_addrs == 0
        && !fClaimAt) {
        fTv.Down("the address on " + fPath + " was cleared; claiming it again", kNoAddress);
        fClaimAt = now + fClaimPauses.Next();
    }
}

void CecSource::Send(const CecInput& answer)
{
    // The zeroed timeout means no reply is awaited. The transmit's result comes back through
    // CEC_RECEIVE with tx_status set, and DecodeCecMessage ignores it.
    cec_msg message {};
    message.len = uint32(answer.answerLength);
    memcpy(message.msg, answer.answer.data(), answer.answerLength);
    // Best effort: a lost answer only makes the TV ask again or give up.
    ioctl(Fd(), CEC_TRANSMIT, &message);
}

std::string CecSource::Line(Change change, int error, const std::string& why) const
{
    // fRefusal is set only after open succeeded, so it goes first; an EACCES with no refusal came
    // from open itself. ENOTTY means the path opened but is not a CEC device, hence the hint.
    if (change == Change::Refused && !fRefusal.empty()) {
        return "cannot read " + fPath + ": " + fRefusal + " (" + why + ")"
            + (error == ENOTTY ? "; give its /dev/cecN device" : "");
    }
    if (change == Change::Refused && error == EACCES) {
        return "cannot open " + fPath + ": " + why
            + "; the user needs the video group (usermod -aG video USER, then log in again)";
    }
    return DeviceLine(change, fPath, why);
}

}  // namespace remote
