/*
 * Checks the delays, in microseconds, that kit::Backoff hands out: Next doubles the last one until
 * it meets the cap, and Reset goes back to the floor.
 */
#include <Backoff.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Uses up count delays, so a second call carries on where the first stopped.
std::vector<bigtime_t> Take(kit::Backoff& backoff, int count)
{
    std::vector<bigtime_t> delays;
    for (int i = 0; i < count; i++)
        delays.push_back(backoff.Next());
    return delays;
}

}  // namespace

TEST(Backoff, DoublesFromATenthOfASecondToFiveSecondsAndStartsOverOnReset)
{
    kit::Backoff backoff;
    // 3.2 s doubled would be 6.4 s, so the cap of 5 s takes over.
    const std::vector<bigtime_t> expected
        = { 100000, 200000, 400000, 800000, 1600000, 3200000, 5000000, 5000000, 5000000 };
    EXPECT_EQ(Take(backoff, 9), expected);
    backoff.Reset();
    EXPECT_EQ(Take(backoff, 2), (std::vector<bigtime_t> { 100000, 200000 }));
}

TEST(Backoff, ChosenBoundsAreKeptAndNeverStall)
{
    // Twice INT64_MAX / 2 + 1 does not fit in 64 signed bits; the last row expects the cap
    // instead.
    const struct {
        bigtime_t floor, cap;
        std::vector<bigtime_t> expected;
    } cases[] = {
        { 20000, 200000, { 20000, 40000, 80000, 160000, 200000, 200000 } },
        { 300, 300, { 300, 300, 300 } }, { 0, 3, { 1, 2, 3, 3 } },  // a zero floor would never grow
        { 500, 100, { 500, 500 } },  // a cap under the floor is the floor
        { INT64_MAX / 2 + 1, INT64_MAX,
            { INT64_MAX / 2 + 1, INT64_MAX, INT64_MAX } },  // no overflow
    };
    for (const auto& c : cases) {
        kit::Backoff backoff(c.floor, c.cap);
        EXPECT_EQ(Take(backoff, int(c.expected.size())), c.expected) << c.floor << ".." << c.cap;
        EXPECT_GE(backoff.Floor(), 1);
    }
}
