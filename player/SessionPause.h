// The wait of a session thread (MPD's, the D-Bus bus's) between tries to
// reach its source.
//
// The session's own thread.
#pragma once

#include <SupportDefs.h>
#include <WakeFd.h>

#include <atomic>
#include <functional>

namespace player {

// Sleeps until timeout passes (false) or stopping is set (true). Each
// wake-up meanwhile is drained and handed to onWake, so commands that
// arrive with nothing to run them on can fail at once.
bool PauseUnlessStopping(const kit::WakeFd& wake, const std::atomic<bool>& stopping,
    bigtime_t timeout, const std::function<void()>& onWake);

}  // namespace player
