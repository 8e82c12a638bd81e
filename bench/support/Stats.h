// Summary figures of a set of timings, in microseconds.
#pragma once

#include <vector>

struct Summary {
    double median = 0;
    double p99 = 0;
};

Summary Summarize(std::vector<double> samples);
