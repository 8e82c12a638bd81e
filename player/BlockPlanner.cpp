#include "BlockPlanner.h"

#include <algorithm>

namespace player {

size_t BlockPlanner::Next() const
{
    return std::clamp<size_t>(fBudget / fEntryBytes, 1, kLargestBlock);
}

void BlockPlanner::Record(size_t entries, size_t bytes)
{
    // A block with no changed entries says nothing about their size.
    if (entries > 0)
        fEntryBytes = std::max<size_t>(bytes / entries, 1);
}

void BlockPlanner::Broke()
{
    fBudget = std::max(fBudget / 2, kSmallestBudget);
}

}  // namespace player
