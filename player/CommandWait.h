// Waiting on the application thread for a command another thread runs:
// at most a limit, in short slices, so a pending termination signal ends
// the wait at once instead of after the whole limit.
//
// Application thread.
#pragma once

#include <SupportDefs.h>

#include <future>

namespace player {

// The command's status; B_TIMED_OUT after limit (the command may still be
// carried out); B_CANCELED when SIGTERM or SIGINT is pending.
status_t WaitForCommand(std::future<status_t>& outcome, bigtime_t limit);

}  // namespace player
