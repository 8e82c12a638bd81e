// Paces a held Up or Down. For its first second a hold steps as the
// source's repeats come (through the repeat filter, as any repeat does);
// after that it steps on its own, about 28 times a second, for as long as
// the button stays down. A source shows that either by a release (evdev,
// CEC) or by its repeats going on (lircd, which has no release: the hold
// then lasts one and a half times the latest gap between repeats past
// each repeat).
//
// A step is made only when it is due and is sent there and then, never
// queued, so nothing is left to run on after a release; the next one is
// due a period after the previous one was taken, so a front end that is
// slow to take keys gets fewer of them rather than a backlog. Pure (time
// is passed in); owned by the loop's thread.
#pragma once

#include "RemoteKey.h"

#include <SupportDefs.h>

#include <optional>

namespace remote {

class HeldKeyPacer {
public:
    static constexpr bigtime_t kSlowPhase = 1000000;
    static constexpr bigtime_t kFastPeriod = 36000;
    // A source with releases still repeats a held key: this long without
    // either means its release was lost (the device went away).
    static constexpr bigtime_t kLostRelease = 600000;
    // Bounds on how long a hold of a source without releases lasts past a
    // repeat (the upper one also past the press, before any repeat came).
    static constexpr bigtime_t kMinRepeatGap = 40000;
    static constexpr bigtime_t kMaxRepeatGap = 250000;

    explicit HeldKeyPacer(bool sourceReportsRelease) : fReportsRelease(sourceReportsRelease) {}

    // A press: an Up or Down starts a hold, any other key ends one.
    void Pressed(RemoteKey key, bigtime_t now);
    // A repeat of key. True while it counts as a step of its own (the
    // first second of a hold, or a key that is not held); false once the
    // hold steps by itself.
    bool Repeated(RemoteKey key, bigtime_t now);
    void Released(RemoteKey key);
    // Ends the hold at once: a step was not taken, or the source went away.
    void Stop() { fHeld.reset(); }

    // When a step falls due, while a hold runs.
    std::optional<bigtime_t> Deadline() const;
    // The key to step now, if a step is due; the caller sends it and then
    // calls Stepped with the time it was taken.
    std::optional<RemoteKey> Due(bigtime_t now);
    // A step of the held key was taken at now.
    void Stepped(bigtime_t now);

    bool Holding() const { return fHeld.has_value(); }

private:
    bool Alive(bigtime_t now) const;

    bool fReportsRelease;
    std::optional<RemoteKey> fHeld;
    bigtime_t fPressedAt = 0;
    bigtime_t fLastSignal = 0;  // the press or the latest repeat
    bigtime_t fAliveUntil = 0;
    bigtime_t fNextStep = 0;
};

}  // namespace remote
