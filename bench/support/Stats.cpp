/*
 * Sorts its own copy of the timings and reads both figures by rank; no samples give zeros.
 */
#include "Stats.h"

#include <algorithm>

Summary Summarize(std::vector<double> samples)
{
    Summary summary;
    if (samples.empty())
        return summary;
    std::sort(samples.begin(), samples.end());
    summary.median = samples[samples.size() / 2];
    // For 200 samples this is index 198, the second largest.
    summary.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    return summary;
}
