#include "HeldKeyPacer.h"

#include <algorithm>

namespace remote {

void HeldKeyPacer::Pressed(RemoteKey key, bigtime_t now)
{
    fHeld.reset();
    if (!IsStepKey(key))
        return;
    fHeld = key;
    fPressedAt = now;
    fLastSignal = now;
    fAliveUntil = now + (fReportsRelease ? kLostRelease : kMaxRepeatGap);
    fNextStep = now + kSlowPhase;
}

bool HeldKeyPacer::Repeated(RemoteKey key, bigtime_t now)
{
    if (!fHeld || *fHeld != key)
        return true;
    if (!Alive(now)) {
        // A repeat after the hold had lapsed: the button is down after all,
        // so the hold goes on, but its count of time starts again.
        Pressed(key, now);
        return true;
    }
    // Half a gap more, for the jitter of the repeats.
    const bigtime_t window = std::clamp((now - fLastSignal) * 3 / 2, kMinRepeatGap, kMaxRepeatGap);
    fLastSignal = now;
    fAliveUntil = now + (fReportsRelease ? kLostRelease : window);
    return now < fPressedAt + kSlowPhase;
}

void HeldKeyPacer::Released(RemoteKey key)
{
    if (fHeld && *fHeld == key)
        fHeld.reset();
}

bool HeldKeyPacer::Alive(bigtime_t now) const
{
    return now < fAliveUntil;
}

std::optional<bigtime_t> HeldKeyPacer::Deadline() const
{
    if (!fHeld)
        return std::nullopt;
    // Past the end of the hold nothing is due; waking then ends it.
    return std::min(fNextStep, fAliveUntil);
}

std::optional<RemoteKey> HeldKeyPacer::Due(bigtime_t now)
{
    if (!fHeld)
        return std::nullopt;
    if (!Alive(now)) {
        fHeld.reset();
        return std::nullopt;
    }
    if (now < fNextStep)
        return std::nullopt;
    return fHeld;
}

void HeldKeyPacer::Stepped(bigtime_t now)
{
    if (!fHeld)
        return;
    fNextStep = std::max(fPressedAt + kSlowPhase, now + kFastPeriod);
}

}  // namespace remote
