/*
 * Plays scripted failures and successes through a reconnecting link and checks what it says and
 * how long it pauses. The tests list steps with times in ms; Play feeds them in order to a fresh
 * kit::Reconnect, which works in microseconds, and returns the lines and pauses for comparison.
 * The pauses are not slept: each step brings its own time.
 */
#include <Reconnect.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Has to differ from kAway, or the link could not see a change of cause.
constexpr int kRefused = 1;

// One step of a link's life: a try that failed (with a cause), or one that
// worked, at a time in ms; what was said and the pause it gave.
struct Step {
    enum { Fail, Up, Recovered } kind;
    bigtime_t atMs;
    int cause = kit::OutageReport::kAway;
};

struct Outcome {
    std::vector<std::string> lines;
    std::vector<bigtime_t> pausesMs;
};

Outcome Play(const std::vector<Step>& steps, bigtime_t steadyAfterMs = 0)
{
    Outcome out;
    // The pauses start at 100 ms and double up to 800 ms. With the default steadyAfterMs of 0, a
    // link that came up even briefly starts them over.
    kit::Reconnect link([&](const std::string& line) { out.lines.push_back(line); },
        kit::Backoff(100000, 800000), steadyAfterMs * 1000);
    for (const Step& step : steps) {
        const bigtime_t now = step.atMs * 1000;
        const std::string at = std::to_string(step.atMs);
        switch (step.kind) {
        case Step::Fail:
            out.pausesMs.push_back(
                link.Failed(now, (step.cause == kRefused ? "refused " : "away ") + at, step.cause)
                / 1000);
            // The retry time must agree with the pause: a failure at 700 ms with a pause of 800 ms
            // gives 1500 ms.
            EXPECT_EQ(link.RetryAt(), now + out.pausesMs.back() * 1000);
            break;
        case Step::Up:
            link.Up(now, "up " + at);
            break;
        case Step::Recovered:
            link.Recovered(now, "back " + at);
            break;
        }
    }
    return out;
}

}  // namespace

TEST(Reconnect, SaysEachChangeOnceAndBacksOffWhileAway)
{
    using S = Step;
    // In the capped case each failure comes just as the last pause ends: 0 + 100, 100 + 200, 300 +
    // 400, 700 + 800. A changed cause brings a new line but does not restart the pauses, so "away
    // 300" still gets 400.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> lines;
        std::vector<bigtime_t> pausesMs;
    } cases[] = {
        { "first try works", { { S::Up, 0 } }, { "up 0" }, {} },
        { "first success is no news", { { S::Recovered, 0 }, { S::Recovered, 5 } }, {}, {} },
        { "away from the start, retried up to the cap",
            { { S::Fail, 0 }, { S::Fail, 100 }, { S::Fail, 300 }, { S::Fail, 700 },
                { S::Fail, 1500 }, { S::Fail, 2300 }, { S::Recovered, 3100 } },
            { "away 0", "back 3100" }, { 100, 200, 400, 800, 800, 800 } },
        { "a working link starts the pauses over",
            { { S::Fail, 0 }, { S::Fail, 100 }, { S::Up, 300 }, { S::Fail, 400 } },
            { "away 0", "up 300", "away 400" }, { 100, 200, 100 } },
        { "a new cause is a new outage, the same one is not",
            { { S::Fail, 0, kRefused }, { S::Fail, 100, kRefused }, { S::Fail, 300 },
                { S::Fail, 700 }, { S::Fail, 1500, kRefused } },
            { "refused 0", "away 300", "refused 1500" }, { 100, 200, 400, 800, 800 } },
        { "up twice says it once", { { S::Up, 0 }, { S::Up, 10 }, { S::Recovered, 20 } },
            { "up 0" }, {} },
    };
    for (const auto& c : cases) {
        const Outcome out = Play(c.steps);
        EXPECT_EQ(out.lines, c.lines) << c.name;
        EXPECT_EQ(out.pausesMs, c.pausesMs) << c.name;
    }
}

TEST(Reconnect, WithSteadyAfterOnlyALinkThatLastedStartsThePausesOver)
{
    using S = Step;
    // Up for 100 ms each time: too short, so the pauses keep growing.
    const Outcome flapping = Play(
        { { S::Fail, 0 }, { S::Up, 100 }, { S::Fail, 200 }, { S::Up, 400 }, { S::Fail, 500 } },
        1000);
    EXPECT_EQ(flapping.pausesMs, (std::vector<bigtime_t> { 100, 200, 400 }));
    // Steadiness affects only the pauses; the short-lived links are still announced.
    EXPECT_EQ(flapping.lines,
        (std::vector<std::string> { "away 0", "up 100", "away 200", "up 400", "away 500" }));

    // Up for a whole second: the next outage starts from the floor.
    const Outcome lasted
        = Play({ { S::Fail, 0 }, { S::Fail, 100 }, { S::Up, 300 }, { S::Fail, 1300 } }, 1000);
    // Up at 300 and failed at 1300 is exactly 1000 ms, so the limit itself already counts as
    // steady.
    EXPECT_EQ(lasted.pausesMs, (std::vector<bigtime_t> { 100, 200, 100 }));
}
