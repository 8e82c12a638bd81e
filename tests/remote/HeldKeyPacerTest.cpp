// The held-key pace as a timeline: the first second follows the source's
// repeats, then steps come by themselves until the release (or, for a
// source without releases, until its repeats stop).
#include "HeldKeyPacer.h"

#include <gtest/gtest.h>

#include <vector>

using remote::HeldKeyPacer;
using remote::RemoteKey;

namespace {

constexpr bigtime_t kMs = 1000;

struct Hold {
    bigtime_t repeatEvery = 33 * kMs;  // the source's repeats, from the press on
    bigtime_t repeatsUntil = 0;        // no repeat at or after this
    std::optional<bigtime_t> releaseAt;
    bigtime_t takes = 0;  // how long the front end takes to take a step
};
constexpr std::optional<bigtime_t> kNoRelease;

struct Steps {
    std::vector<bigtime_t> own;  // the pacer's own steps
    size_t byRepeat = 0;         // repeats that counted as steps themselves
};

// Plays a hold of Down pressed at 0 until end, as the loop would: each
// repeat and release at its time, each of the pacer's steps when due.
Steps Play(HeldKeyPacer& pacer, const Hold& hold, bigtime_t end)
{
    Steps steps;
    pacer.Pressed(RemoteKey::Down, 0);
    pacer.Stepped(0);
    bigtime_t now = 0;
    bigtime_t nextRepeat = hold.repeatEvery;
    bool released = false;
    while (now < end) {
        bigtime_t next = end;
        if (nextRepeat < hold.repeatsUntil && !released)
            next = std::min(next, nextRepeat);
        if (hold.releaseAt && !released)
            next = std::min(next, *hold.releaseAt);
        if (const std::optional<bigtime_t> due = pacer.Deadline())
            next = std::min(next, std::max(now, *due));
        now = next;
        if (now >= end)
            break;
        if (hold.releaseAt && !released && now >= *hold.releaseAt) {
            pacer.Released(RemoteKey::Down);
            released = true;
        } else if (now == nextRepeat && now < hold.repeatsUntil && !released) {
            if (pacer.Repeated(RemoteKey::Down, now))
                steps.byRepeat++;
            nextRepeat += hold.repeatEvery;
        } else if (pacer.Due(now)) {
            steps.own.push_back(now);
            now += hold.takes;
            pacer.Stepped(now);
        }
    }
    return steps;
}

}  // namespace

TEST(HeldKeyPacer, StepsByItselfAfterTheFirstSecondUntilTheRelease)
{
    HeldKeyPacer pacer(true);
    const Hold hold { .repeatsUntil = 10000 * kMs, .releaseAt = 3000 * kMs };
    const Steps steps = Play(pacer, hold, 10000 * kMs);
    // The kernel's repeats count for the first second (the repeat filter
    // then keeps ten of them a second), none after it.
    EXPECT_EQ(steps.byRepeat, size_t(HeldKeyPacer::kSlowPhase / hold.repeatEvery));
    ASSERT_EQ(steps.own.size(), size_t(2000 * kMs / HeldKeyPacer::kFastPeriod) + 1);
    EXPECT_EQ(steps.own.front(), HeldKeyPacer::kSlowPhase);
    for (size_t i = 1; i < steps.own.size(); i++)
        EXPECT_EQ(steps.own[i] - steps.own[i - 1], HeldKeyPacer::kFastPeriod);
    EXPECT_LT(steps.own.back(), 3000 * kMs);
    EXPECT_FALSE(pacer.Holding());
    EXPECT_FALSE(pacer.Deadline().has_value());
}

// A slow front end: each step taken 100 ms after it was due gets the next
// one a period after that, never a catch-up burst.
TEST(HeldKeyPacer, AFrontEndSlowToTakeKeysGetsFewerStepsNotABacklog)
{
    HeldKeyPacer pacer(true);
    const Hold hold { .repeatsUntil = 4000 * kMs, .releaseAt = kNoRelease, .takes = 100 * kMs };
    const Steps steps = Play(pacer, hold, 3000 * kMs);
    ASSERT_GE(steps.own.size(), 10u);
    for (size_t i = 1; i < steps.own.size(); i++)
        EXPECT_EQ(steps.own[i] - steps.own[i - 1], 100 * kMs + HeldKeyPacer::kFastPeriod);
}

// lircd: no release, repeats every 110 ms. Nothing runs on past one and a
// half repeat gaps after the last repeat, and a hold with no repeat at all
// ends a bounded time after the press without a step of its own.
TEST(HeldKeyPacer, WithoutReleasesTheHoldLastsAsLongAsTheRepeats)
{
    {
        HeldKeyPacer pacer(false);
        const Hold hold { .repeatEvery = 110 * kMs,
            .repeatsUntil = 2500 * kMs,
            .releaseAt = kNoRelease };
        const Steps steps = Play(pacer, hold, 10000 * kMs);
        const bigtime_t lastRepeat = 2420 * kMs;
        ASSERT_GE(steps.own.size(), 35u);
        EXPECT_LT(steps.own.back(), lastRepeat + 165 * kMs);
        EXPECT_FALSE(pacer.Holding());
    }
    {
        HeldKeyPacer pacer(false);
        const Steps steps
            = Play(pacer, Hold { .repeatEvery = 110 * kMs, .releaseAt = kNoRelease }, 10000 * kMs);
        EXPECT_TRUE(steps.own.empty());
        EXPECT_FALSE(pacer.Holding());
    }
}

TEST(HeldKeyPacer, ALostReleaseEndsTheHoldOnceTheRepeatsStop)
{
    HeldKeyPacer pacer(true);
    const Steps steps
        = Play(pacer, Hold { .repeatsUntil = 2000 * kMs, .releaseAt = kNoRelease }, 10000 * kMs);
    ASSERT_FALSE(steps.own.empty());
    EXPECT_LT(steps.own.back(), 2000 * kMs + HeldKeyPacer::kLostRelease);
    EXPECT_GT(steps.own.back(), 2000 * kMs);
    EXPECT_FALSE(pacer.Holding());
}

TEST(HeldKeyPacer, AnotherButtonEndsTheHold)
{
    const struct {
        const char* name;
        void (*end)(HeldKeyPacer&);
        bool holding;
    } cases[] = {
        { "OK pressed", [](HeldKeyPacer& p) { p.Pressed(RemoteKey::Ok, 1200 * kMs); }, false },
        { "Up pressed: a hold of Up", [](HeldKeyPacer& p) { p.Pressed(RemoteKey::Up, 1200 * kMs); },
            true },
        { "Up released: Down still held", [](HeldKeyPacer& p) { p.Released(RemoteKey::Up); },
            true },
        { "stopped", [](HeldKeyPacer& p) { p.Stop(); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldKeyPacer pacer(true);
        pacer.Pressed(RemoteKey::Down, 0);
        c.end(pacer);
        EXPECT_EQ(pacer.Holding(), c.holding);
    }
}
