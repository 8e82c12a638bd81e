#include "CommandWait.h"

#include <algorithm>
#include <chrono>
#include <csignal>

namespace player {

namespace {

// The kit blocks SIGINT and SIGTERM in every thread and takes them through a
// descriptor, so they stay pending while this thread waits.
bool TerminationPending()
{
    sigset_t pending;
    return sigpending(&pending) == 0
        && (sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1);
}

}  // namespace

status_t WaitForCommand(std::future<status_t>& outcome, bigtime_t limit)
{
    constexpr auto kSlice = std::chrono::milliseconds(20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(limit);
    while (outcome.wait_until(std::min(deadline, std::chrono::steady_clock::now() + kSlice))
        != std::future_status::ready) {
        if (TerminationPending())
            return B_CANCELED;
        if (std::chrono::steady_clock::now() >= deadline)
            return B_TIMED_OUT;
    }
    return outcome.get();
}

}  // namespace player
