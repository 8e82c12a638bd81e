// Decides which presses and repeats of a held button become keys. A press
// always passes. OK, Cancel and the player's commands other than volume up
// and down act once per press, so their repeats are dropped. Up, Down and
// the two volume steps repeat, but at most ten a second each, so a
// held button cannot queue more steps than the front end can draw;
// optionally the first repeat is skipped, for remotes that send one right
// after the press. Time is passed in, so the filter is pure.
// Owned by one thread.
#pragma once

#include "PlayerCommand.h"
#include "RemoteKey.h"

#include <SupportDefs.h>

#include <array>
#include <optional>

namespace remote {

class RepeatFilter {
public:
    static constexpr int kMaxRepeatsPerSecond = 10;
    // Repeats are paced to one per period, each allowed to come a little
    // early so a remote's jitter does not halve its rate; the period is
    // long enough that eleven repeats never fit into one second.
    static constexpr bigtime_t kRepeatPeriod = 101000;
    static constexpr bigtime_t kEarlyAllowance = 10000;
    static_assert(kMaxRepeatsPerSecond * kRepeatPeriod - kEarlyAllowance >= 1000000);

    explicit RepeatFilter(bool skipFirstRepeat);

    // repeat is 0 for a press, n for the n-th repeat since it; now is in
    // microseconds on a monotonic clock. True when the key is to be sent.
    bool Pass(RemoteKey key, uint32 repeat, bigtime_t now);
    bool Pass(const PlayerCommand& command, uint32 repeat, bigtime_t now);

private:
    bool PassStep(size_t lane, uint32 repeat, bigtime_t now);

    bool fSkipFirstRepeat;
    // When the next repeat of Up, Down, volume up and volume down is due.
    std::array<std::optional<bigtime_t>, 4> fNextDue;
};

}  // namespace remote
