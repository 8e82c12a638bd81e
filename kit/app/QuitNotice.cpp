// The quit notice: an atomic flag for the cheap check before each send and
// an eventfd, never drained, for waits.
#include "internal/QuitNotice.h"

namespace kit {

QuitNotice::QuitNotice(int signalFd) : fSignalFd(signalFd)
{
}

QuitNotice::~QuitNotice() = default;

void QuitNotice::Raise()
{
    if (fRaised.exchange(true, std::memory_order_acq_rel))
        return;
    fWake.Wake();
}

}  // namespace kit
