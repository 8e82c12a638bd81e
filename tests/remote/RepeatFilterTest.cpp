/*
 * Checks which key events RepeatFilter lets through, using made-up times instead of a clock, so
 * the results do not depend on the machine's speed. The first test plays short scripted event
 * lists, each into its own filter, and compares every answer. The second holds one key for three
 * simulated seconds at several repeat rates and checks the passed repeats against both an upper
 * and a lower bound.
 */
#include "RepeatFilter.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using remote::RemoteKey;
using remote::RepeatFilter;

namespace {

// One event: repeat 0 is a press, higher numbers are repeats of a held key. Times count from the
// start of the case and must not go backwards.
struct Step {
    RemoteKey key;
    uint32 repeat;
    bigtime_t atMs;
    bool passes;
};

struct FilterCase {
    const char* what;
    bool skipFirstRepeat;
    std::vector<Step> steps;
};

constexpr RemoteKey Up = RemoteKey::Up;
constexpr RemoteKey Down = RemoteKey::Down;
constexpr RemoteKey Ok = RemoteKey::Ok;
constexpr RemoteKey Cancel = RemoteKey::Cancel;

}  // namespace

TEST(RepeatFilter, PassesPressesAndPacesRepeats)
{
    // In the early-repeat case 91 passes, yet 185 does not, though it comes 94 ms later: the next
    // turn is counted from when the last was due, not from when it came early. In the thinned case
    // the late pass at 120 does move the pace, so 210, only 90 ms after it, is refused.
    const FilterCase cases[] = {
        { "OK and Cancel act once per press", true,
            { { Ok, 0, 0, true }, { Ok, 1, 110, false }, { Ok, 2, 220, false },
                { Ok, 0, 300, true }, { Cancel, 0, 400, true }, { Cancel, 5, 900, false },
                { Cancel, 0, 910, true } } },
        { "first repeat skipped, the rest pass at remote speed", true,
            { { Up, 0, 0, true }, { Up, 1, 108, false }, { Up, 2, 216, true }, { Up, 3, 324, true },
                { Up, 4, 432, true } } },
        { "a repeat up to 10 ms early passes, and the time it gained is used up", true,
            { { Down, 0, 0, true }, { Down, 1, 30, false }, { Down, 2, 90, false },
                { Down, 3, 91, true }, { Down, 4, 185, false }, { Down, 5, 192, true },
                { Down, 6, 282, false }, { Down, 7, 293, true } } },
        { "fast repeats thinned to one per period", true,
            { { Down, 0, 0, true }, { Down, 2, 30, false }, { Down, 3, 60, false },
                { Down, 4, 120, true }, { Down, 5, 150, false }, { Down, 6, 180, false },
                { Down, 7, 210, false }, { Down, 8, 240, true } } },
        { "a press passes however soon it comes", true,
            { { Up, 0, 0, true }, { Up, 0, 10, true }, { Up, 0, 20, true }, { Up, 2, 60, false },
                { Up, 2, 111, true } } },
        { "each direction has its own pace", true,
            { { Up, 0, 0, true }, { Up, 2, 101, true }, { Down, 2, 150, true },
                { Up, 2, 160, false }, { Down, 2, 200, false }, { Up, 2, 202, true },
                { Down, 2, 251, true } } },
        { "OK between repeats does not disturb the pace", true,
            { { Up, 0, 0, true }, { Ok, 0, 50, true }, { Up, 2, 90, false },
                { Up, 3, 101, true } } },
        { "without skipping, the first repeat counts like the others", false,
            { { Up, 0, 0, true }, { Up, 1, 250, true }, { Up, 1, 290, false }, { Up, 1, 351, true },
                { Ok, 1, 400, false } } },
        { "a repeat with no press seen still passes once", true,
            { { Down, 3, 5000, true }, { Down, 4, 5050, false } } },
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The filter remembers earlier events, so each case needs a new one, while the steps
        // within a case share it.
        RepeatFilter filter(c.skipFirstRepeat);
        for (const Step& step : c.steps) {
            SCOPED_TRACE("key " + std::string(remote::KeyName(step.key)) + " repeat "
                + std::to_string(step.repeat) + " at " + std::to_string(step.atMs) + " ms");
            // The table is in milliseconds, the filter takes microseconds.
            EXPECT_EQ(filter.Pass(step.key, step.repeat, step.atMs * 1000), step.passes);
        }
    }
}

TEST(RepeatFilter, AHeldKeyNeverGivesMoreThanTenRepeatsInASecond)
{
    // The last two periods lie just either side of a tenth of a second, where rounding would first
    // let an extra repeat through.
    for (bigtime_t periodUs : { 1000, 9000, 33000, 99999, 100001 }) {
        SCOPED_TRACE("repeat every " + std::to_string(periodUs) + " us");
        RepeatFilter filter(true);
        std::deque<bigtime_t> passed;  // repeats that passed in the last second
        uint32 repeat = 0;
        ASSERT_TRUE(filter.Pass(Up, repeat++, 0));
        int total = 0;
        for (bigtime_t now = periodUs; now < 3000000; now += periodUs) {
            // The number goes up for refused repeats too, as it would for a key that stays down.
            if (!filter.Pass(Up, repeat++, now))
                continue;
            total++;
            passed.push_back(now);
            // The window is the second ending at now, without its start: a repeat exactly 1000000
            // us old no longer counts. The loop cannot empty the deque, as now was just added.
            while (passed.front() <= now - 1000000)
                passed.pop_front();
            ASSERT_LE(passed.size(), size_t(RepeatFilter::kMaxRepeatsPerSecond));
        }
        // And the held key does keep moving: about ten a second, no fewer than
        // the source sends when it is slower than that.
        const int sent = int(3000000 / periodUs) - 1;
        // One is taken off sent for the skipped first repeat. At 100001 us sent is 28, so the
        // bound is min(27, 26) = 26.
        EXPECT_GE(total, std::min(sent - 1, 3 * RepeatFilter::kMaxRepeatsPerSecond - 4));
    }
}
