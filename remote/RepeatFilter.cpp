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

    std::optional<bigtime_t>& nextDue = fNextDue[key == RemoteKey::Up ? 0 : 1];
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
