// The MPD thread against an MPD that fails right after every
// synchronisation: the failure repeats, so the pauses must grow as for
// an MPD that cannot be reached, not start over at each short connection.
#include "MpdSession.h"
#include "MpdServer.h"
#include "ScriptedMpd.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using player::MpdSession;

TEST(MpdSession, AFailureAfterEverySynchronizationStillBacksOff)
{
    testsupport::Watchdog watchdog(30s, "MpdSession");
    playertest::ScriptedMpd mpd(playertest::FailsAfterSynchronizing());
    ASSERT_TRUE(mpd.Listening());
    player::MpdAddress address;
    address.host = mpd.Socket();
    MpdSession::Timing timing;
    timing.callTimeoutMs = 1000;
    timing.firstRetry = 20000;
    timing.longestRetry = 200000;

    std::mutex lock;
    std::vector<std::string> lines;
    player::QueueMirror mirror;
    const auto start = std::chrono::steady_clock::now();
    {
        MpdSession session(address, mirror, timing, [&](const std::string& line) {
            std::lock_guard hold(lock);
            lines.push_back(line);
        });
        ASSERT_TRUE(testsupport::WaitUntil([&] { return mpd.Connections() >= 3; }, 10s));
        // Room for dozens of tries at the floor, a handful with back-off.
        std::this_thread::sleep_for(1200ms);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_LE(mpd.Connections(),
        playertest::MostTriesIn(elapsed, kit::Backoff(timing.firstRetry, timing.longestRetry)))
        << "in " << elapsed.count() << " µs";

    std::lock_guard hold(lock);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "connected to MPD at " + mpd.Socket());
    EXPECT_TRUE(lines[1].starts_with("lost MPD at " + mpd.Socket() + ": ")) << lines[1];
}
