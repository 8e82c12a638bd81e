#include "SourceLoop.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace remote {

namespace {

// poll's timeout in milliseconds, rounded up so a deadline is never missed
// by waking a little early and finding nothing due.
int TimeoutFor(std::optional<bigtime_t> deadline, bigtime_t now)
{
    if (!deadline)
        return -1;
    if (*deadline <= now)
        return 0;
    const bigtime_t ms = (*deadline - now + 999) / 1000;
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(ms);
}

}  // namespace

void SourceLoop::Add(EventSource& source)
{
    fSources.push_back(&source);
}

void SourceLoop::Quit(int exitCode)
{
    if (!fExitCode)
        fExitCode = exitCode;
}

int SourceLoop::Run()
{
    while (!fExitCode) {
        if (!RunOnce())
            return 1;
    }
    return *fExitCode;
}

bool SourceLoop::RunOnce()
{
    std::vector<pollfd> fds;
    std::vector<EventSource*> watched;
    std::optional<bigtime_t> earliest;
    for (EventSource* source : fSources) {
        if (source->Fd() >= 0) {
            fds.push_back(pollfd { source->Fd(), source->Events(), 0 });
            watched.push_back(source);
        }
        const std::optional<bigtime_t> deadline = source->Deadline();
        if (deadline && (!earliest || *deadline < *earliest))
            earliest = deadline;
    }

    const int ready = poll(fds.data(), fds.size(), TimeoutFor(earliest, system_time()));
    if (ready < 0 && errno != EINTR) {
        fprintf(stderr, "quorvant-remote: poll failed: %s\n", strerror(errno));
        return false;
    }

    for (size_t i = 0; i < fds.size() && !fExitCode; i++) {
        if (fds[i].revents != 0)
            watched[i]->Ready(fds[i].revents, system_time());
    }
    for (EventSource* source : fSources) {
        if (fExitCode)
            break;
        const std::optional<bigtime_t> deadline = source->Deadline();
        const bigtime_t now = system_time();
        if (deadline && *deadline <= now)
            source->TimeReached(now);
    }
    return true;
}

}  // namespace remote
