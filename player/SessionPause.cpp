/*
 * Waits in poll against a deadline fixed at the start, so wake-ups do not lengthen the pause.
 */
#include "SessionPause.h"

#include <poll.h>

namespace player {

bool PauseUnlessStopping(const kit::WakeFd& wake, const std::atomic<bool>& stopping,
    bigtime_t timeout, const std::function<void()>& onWake)
{
    const bigtime_t until = system_time() + timeout;
    while (!stopping) {
        const bigtime_t left = until - system_time();
        if (left <= 0)
            return false;
        pollfd ready { wake.Fd(), POLLIN, 0 };
        // Rounded up: 1 us left waits 1 ms, where 0 would spin.
        if (poll(&ready, 1, int((left + 999) / 1000)) > 0) {
            wake.Drain();
            onWake();
        }
    }
    return true;
}

}  // namespace player
