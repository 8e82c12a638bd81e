// Decides from a series of resident-memory samples, one a minute, whether
// memory keeps growing: after a warm-up, the last third of the samples sits
// clearly above the first third and the series almost never goes down.
// Pure; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

struct MemoryVerdict {
    bool judged = false;  // enough samples after the warm-up
    bool growing = false;
    std::string reason;
};

MemoryVerdict JudgeMemory(const std::vector<int64_t>& residentKiB, size_t warmUpSamples = 3);

}  // namespace soak
