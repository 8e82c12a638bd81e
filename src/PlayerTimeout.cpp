/*
 * Parses the player timeout and keeps the environment's value for the life of the process.
 */
#include "PlayerTimeout.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace frontend {

status_t ParsePlayerTimeout(const char* text, bigtime_t* timeout)
{
    if (text == nullptr)
        return B_BAD_VALUE;
    const char* end = text + std::strlen(text);
    double seconds = 0;
    const auto [stop, error] = std::from_chars(text, end, seconds, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !std::isfinite(seconds))
        return B_BAD_VALUE;
    // Rounding comes before the range check, so "0.0099999" becomes 10000 and passes.
    const double micros = std::round(seconds * 1e6);
    if (micros < double(kMinPlayerTimeout) || micros > double(kMaxPlayerTimeout))
        return B_BAD_VALUE;
    *timeout = bigtime_t(micros);
    return B_OK;
}

bigtime_t PlayerTimeout()
{
    // Set on the first call; a variable changed later has no effect, so settings must be applied
    // before it.
    static const bigtime_t timeout = [] {
        bigtime_t value = kDefaultPlayerTimeout;
        ParsePlayerTimeout(std::getenv(kPlayerTimeoutVariable), &value);
        return value;
    }();
    return timeout;
}

}  // namespace frontend
