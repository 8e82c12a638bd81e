#include "MemoryTrend.h"

#include <algorithm>
#include <numeric>

namespace soak {

namespace {

double Mean(std::vector<int64_t>::const_iterator first, std::vector<int64_t>::const_iterator last)
{
    return double(std::accumulate(first, last, int64_t(0))) / double(std::distance(first, last));
}

}  // namespace

// Growth must beat both 2 MiB and 5 %: allocator caches and font caches
// settle in steps that size, and a real leak under 20 keys a second
// passes both well within half an hour.
MemoryVerdict JudgeMemory(const std::vector<int64_t>& residentKiB, size_t warmUpSamples)
{
    MemoryVerdict verdict;
    if (residentKiB.size() < warmUpSamples + 6) {
        verdict.reason = "too few samples after the warm-up to judge";
        return verdict;
    }
    const std::vector<int64_t> kept(residentKiB.begin() + long(warmUpSamples), residentKiB.end());
    const size_t third = kept.size() / 3;
    const double early = Mean(kept.begin(), kept.begin() + long(third));
    const double late = Mean(kept.end() - long(third), kept.end());
    size_t rises = 0;
    for (size_t i = 1; i < kept.size(); i++)
        rises += kept[i] >= kept[i - 1] ? 1 : 0;
    const double growth = late - early;
    verdict.judged = true;
    verdict.growing = growth > std::max(2048.0, early * 0.05) && rises * 5 >= (kept.size() - 1) * 4;
    verdict.reason = "mean of the first third " + std::to_string(int64_t(early))
        + " KiB, of the last third " + std::to_string(int64_t(late)) + " KiB; "
        + std::to_string(rises) + " of " + std::to_string(kept.size() - 1)
        + " steps did not go down";
    return verdict;
}

}  // namespace soak
