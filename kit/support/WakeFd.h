// An eventfd that wakes a thread blocked in poll(2): any thread calls
// Wake; the thread that polls Fd() calls Drain once it fires. Wake-ups
// before the Drain merge into one. An eventfd that could not be made
// (no descriptors left) leaves Valid() false and the calls do nothing.
//
// Wake from any thread; Drain from the polling thread.
#pragma once

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace kit {

class WakeFd {
public:
    WakeFd() : fFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~WakeFd()
    {
        if (fFd >= 0)
            close(fFd);
    }
    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;

    bool Valid() const { return fFd >= 0; }
    int Fd() const { return fFd; }

    void Wake() const
    {
        // EAGAIN only when the counter is saturated, which still wakes.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(fFd, &one, sizeof one);
    }
    void Drain() const
    {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t got = read(fFd, &count, sizeof count);
    }

private:
    int fFd;
};

}  // namespace kit
