// The kit's clock: the monotonic clock in microseconds, so timeouts are not
// disturbed when the wall clock is set.
#include <SupportDefs.h>

#include <ctime>

bigtime_t system_time()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
