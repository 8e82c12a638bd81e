// Retry delays for a peer that went away: 100 ms, doubling up to 5 s, back
// to 100 ms once the peer is reached again. Owned by one thread.
#pragma once

#include <SupportDefs.h>

#include <algorithm>

namespace remote {

class Backoff {
public:
    static constexpr bigtime_t kFirst = 100000;
    static constexpr bigtime_t kLongest = 5000000;

    // The delay to wait now; the next one is twice as long.
    bigtime_t Next()
    {
        const bigtime_t delay = fDelay;
        fDelay = std::min(fDelay * 2, kLongest);
        return delay;
    }
    void Reset() { fDelay = kFirst; }

private:
    bigtime_t fDelay = kFirst;
};

}  // namespace remote
