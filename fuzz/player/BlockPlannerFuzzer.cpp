// libFuzzer target for the block planner: whatever the answers' sizes and
// breaks, a block is 1 to kLargestBlock entries and the budget stays
// between its floor and its start.
#include "BlockPlanner.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using player::BlockPlanner;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BlockPlanner planner;
    constexpr size_t kStep = 1 + sizeof(uint32_t) + sizeof(uint64_t);
    for (size_t at = 0; at + kStep <= size; at += kStep) {
        uint32_t entries;
        uint64_t bytes;
        std::memcpy(&entries, data + at + 1, sizeof entries);
        std::memcpy(&bytes, data + at + 1 + sizeof entries, sizeof bytes);
        if (data[at] & 1)
            planner.Broke();
        else
            planner.Record(entries, size_t(bytes));
        const size_t next = planner.Next();
        if (next < 1 || next > BlockPlanner::kLargestBlock)
            std::abort();
        if (planner.Budget() < BlockPlanner::kSmallestBudget
            || planner.Budget() > BlockPlanner::kBudget)
            std::abort();
    }
    return 0;
}
