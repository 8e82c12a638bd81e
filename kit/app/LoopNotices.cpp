// The notices' list and the eventfd that wakes the loop for them.
#include "internal/LoopNotices.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace kit {

LoopNotices::LoopNotices()
    : fFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

LoopNotices::~LoopNotices()
{
    if (fFd >= 0)
        close(fFd);
}

void LoopNotices::Add(const std::weak_ptr<ServerConnection>& connection, Kind kind)
{
    {
        std::lock_guard<std::mutex> guard(fMutex);
        fPending.emplace_back(connection, kind);
    }
    uint64 one = 1;
    [[maybe_unused]] ssize_t written = write(fFd, &one, sizeof one);
}

void LoopNotices::Take(List* taken)
{
    uint64 count = 0;
    [[maybe_unused]] ssize_t got = read(fFd, &count, sizeof count);
    taken->clear();
    std::lock_guard<std::mutex> guard(fMutex);
    fPending.swap(*taken);
}

}  // namespace kit
