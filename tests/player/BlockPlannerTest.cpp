/*
 * Checks how BlockPlanner picks the number of entries for the next block: the budget divided by
 * the mean entry size recorded, but at least one and at most kLargestBlock.
 */
#include "BlockPlanner.h"

#include <gtest/gtest.h>

using player::BlockPlanner;

TEST(BlockPlanner, BlocksHoldAboutTheBudgetBySizeOfTheEntriesBefore)
{
    constexpr size_t kBudget = BlockPlanner::kBudget;
    const struct {
        const char* name;
        // The mean is bytes / entries: 81920 / 10 gives 8192, the divisor expected in that row.
        size_t entries, bytes;  // one block recorded
        size_t next;
    } cases[] = {
        { "small entries: the largest block", 4096, 4096 * 100, BlockPlanner::kLargestBlock },
        { "8 KiB entries", 10, 10 * 8192, kBudget / 8192 },
        { "entries past the budget: one at a time", 2, 2 * 3 * kBudget, 1 },
        { "an empty block changes nothing", 0, 0, kBudget / BlockPlanner::kAssumedEntryBytes },
    };
    for (const auto& c : cases) {
        BlockPlanner planner;
        planner.Record(c.entries, c.bytes);
        EXPECT_EQ(planner.Next(), c.next) << c.name;
    }
}

TEST(BlockPlanner, TheFirstBlockIsSmallAndABreakHalvesTheBudget)
{
    BlockPlanner planner;
    EXPECT_EQ(planner.Next(), BlockPlanner::kBudget / BlockPlanner::kAssumedEntryBytes);
    planner.Record(10, 10 * 1024);
    EXPECT_EQ(planner.Next(), BlockPlanner::kBudget / 1024);
    planner.Broke();
    EXPECT_EQ(planner.Next(), BlockPlanner::kBudget / 2 / 1024);
    // Sixty-four halvings would bring a 64-bit size to zero, so only kSmallestBudget can stop the
    // fall.
    for (int i = 0; i < 64; i++)
        planner.Broke();
    EXPECT_EQ(planner.Budget(), BlockPlanner::kSmallestBudget);
    // Still divided by 1024, the mean from the earlier Record: a break changes the budget, not the
    // size.
    EXPECT_EQ(planner.Next(), BlockPlanner::kSmallestBudget / 1024);
    // Nothing that arrives whole grows it back: a size that broke once is
    // never tried again.
    planner.Record(100, 100 * 64);
    EXPECT_EQ(planner.Budget(), BlockPlanner::kSmallestBudget);
}
