#include "RepeatFilter.h"

#include <algorithm>

namespace remote {

RepeatFilter::RepeatFilter(bool skipFirstRepeat) : fSkipFirstRepeat(skipFirstRepeat)
{
}

bool RepeatFilter::Pass(RemoteKey key, uint32 repeat, bigtime_t now)
{
    if (!IsStepKey(key))
        return repeat == 0;
    return PassStep(key == RemoteKey::Up ? 0 : 1, repeat, now);
}

bool RepeatFilter::Pass(const PlayerCommand& command, uint32 repeat, bigtime_t now)
{
    if (!IsStepCommand(command))
        return repeat == 0;
    return PassStep(command.kind == PlayerCommand::Kind::VolumeUp ? 2 : 3, repeat, now);
}

bool RepeatFilter::PassStep(size_t lane, uint32 repeat, bigtime_t now)
{
    std::optional<bigtime_t>& nextDue = fNextDue[lane];
    if (repeat == 0) {
        nextDue = now + kRepeatPeriod;
        return true;
    }
    if (repeat == 1 && fSkipFirstRepeat)
        return false;
    if (nextDue && now < *nextDue - kEarlyAllowance)
        return false;
    // A repeat that came early uses up the time it gained, so a steady
    // stream of early ones is still held to one per period.
    nextDue = std::max(now, nextDue.value_or(now)) + kRepeatPeriod;
    return true;
}

}  // namespace remote
