// Pauses between tries at a peer that went away or refused us: the floor
// first, doubling up to the cap, back to the floor after Reset. Every
// program of the kit retries with this one policy (100 ms doubling to 5 s
// unless a caller picks other bounds, as tests do).
//
// Owned by one thread.
#pragma once

#include <SupportDefs.h>

#include <algorithm>

namespace kit {

class Backoff {
public:
    static constexpr bigtime_t kFloor = 100000;
    static constexpr bigtime_t kCap = 5000000;

    constexpr Backoff() = default;
    // floor is raised to 1 µs and cap to floor, so Next always advances.
    constexpr Backoff(bigtime_t floor, bigtime_t cap)
        : fFloor(std::max<bigtime_t>(floor, 1)), fCap(std::max(cap, fFloor)), fDelay(fFloor)
    {
    }

    // The pause to take now; the next one is twice as long, up to the cap.
    bigtime_t Next()
    {
        const bigtime_t delay = fDelay;
        fDelay = fDelay > fCap / 2 ? fCap : fDelay * 2;
        return delay;
    }
    void Reset() { fDelay = fFloor; }

    bigtime_t Floor() const { return fFloor; }
    bigtime_t Cap() const { return fCap; }

private:
    bigtime_t fFloor = kFloor;
    bigtime_t fCap = kCap;
    bigtime_t fDelay = kFloor;
};

}  // namespace kit
