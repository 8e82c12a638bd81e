// The quit notice: an atomic flag for the cheap check before each send and
// an eventfd, never drained, for waits.
#include "internal/QuitNotice.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace kit {

QuitNotice::QuitNotice(int signalFd)
    : fEventFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), fSignalFd(signalFd)
{
}

QuitNotice::~QuitNotice()
{
    if (fEventFd >= 0)
        close(fEventFd);
}

void QuitNotice::Raise()
{
    if (fRaised.exchange(true, std::memory_order_acq_rel))
        return;
    uint64 one = 1;
    [[maybe_unused]] ssize_t written = write(fEventFd, &one, sizeof one);
}

}  // namespace kit
