/*
 * Pins the delays in microseconds: Next() doubles from 100000, stops at 5000000 where doubling
 * 3200000 would give 6400000, and starts over after Reset().
 */
#include "Backoff.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Backoff, DoublesFromATenthOfASecondToFiveSecondsAndStartsOverOnReset)
{
    remote::Backoff backoff;
    std::vector<bigtime_t> delays;
    for (int i = 0; i < 9; i++)
        delays.push_back(backoff.Next());
    const std::vector<bigtime_t> expected
        = {100000, 200000, 400000, 800000, 1600000, 3200000, 5000000, 5000000, 5000000};
    EXPECT_EQ(delays, expected);
    backoff.Reset();
    EXPECT_EQ(backoff.Next(), 100000);
    EXPECT_EQ(backoff.Next(), 200000);
}
