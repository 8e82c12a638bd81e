// The MPD backend in-process against a private MPD: the mirror, commands,
// queue changes made with mpc, MPD killed and restarted, MPD hung.
#include "MpdPlayer.h"
#include "MpdServer.h"

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;
using player::MpdAddress;
using player::MpdPlayer;
using player::Transport;
using playertest::ExpectedTitle;
using playertest::MpdServer;
using playertest::StandardSongs;
using testsupport::WaitUntil;
using testsupport::Watchdog;

namespace {

// Each test gets its own MPD holding the standard songs and connects its own player to it. The
// player fills its mirror in the background, so tests wait for the titles before they rely on
// them.
class MpdPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, so no server is started, and the test body does not run
        // either.
        if (const std::string why = MpdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        std::string problem;
        ASSERT_TRUE(fServer.Start(&problem)) << problem;
    }

    // The retry times are kept short so that reconnecting fits well inside the tests' waits.
    // commandLimit is in microseconds, 2 s by default, and is longer than the 1000 ms allowed for
    // one call to MPD; the hung-MPD test passes a smaller one to turn that round.
    std::unique_ptr<MpdPlayer> Connect(bigtime_t commandLimit = 2000000)
    {
        MpdAddress address;
        address.host = fServer.Socket();
        MpdPlayer::Options options;
        options.timing.callTimeoutMs = 1000;
        options.timing.firstRetry = 20000;
        options.timing.longestRetry = 200000;
        options.commandLimit = commandLimit;
        return std::make_unique<MpdPlayer>(address, options);
    }

    // Failures become marker strings, so a lost connection or an entry that vanishes between Count
    // and Title shows up as a mismatch, and WaitForTitles simply tries again.
    static std::vector<std::string> Titles(const MpdPlayer& player)
    {
        int32 count = 0;
        if (player.Count(&count) != B_OK)
            return { "<disconnected>" };
        std::vector<std::string> titles;
        for (int32 i = 0; i < count; i++) {
            std::string title;
            titles.push_back(player.Title(i, &title) == B_OK ? title : "<gone>");
        }
        return titles;
    }

    static std::string Current(const MpdPlayer& player)
    {
        std::string title;
        return player.CurrentTitle(&title) == B_OK ? title : "<none>";
    }

    // Compares the whole list, so order and length count as well as the titles themselves.
    bool WaitForTitles(const MpdPlayer& player, const std::vector<std::string>& expected)
    {
        return WaitUntil([&] { return Titles(player) == expected; }, 10s);
    }

    // Asks MPD through mpc, not the player, so a test can tell what MPD really does from what the
    // mirror says.
    std::string MpcStatus()
    {
        std::string output;
        fServer.Mpc({ "status" }, &output);
        return output;
    }

    std::vector<std::string> StandardTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& song : fServer.Songs())
            titles.push_back(ExpectedTitle(song));
        return titles;
    }

    // Declared before fServer, so it is built first and destroyed last; the 60 s limit also covers
    // the server's start and shutdown.
    Watchdog fWatchdog { 60s, "MpdPlayerTest" };
    MpdServer fServer { StandardSongs() };
};

}  // namespace

TEST_F(MpdPlayerTest, MirrorsTheQueueWithTagOrFileNameTitles)
{
    auto player = Connect();
    ASSERT_TRUE(WaitForTitles(*player, StandardTitles()))
        << testing::PrintToString(Titles(*player));
    // The fourth song has no title tag, so its file name without the folder stands in.
    EXPECT_EQ(Titles(*player)[3], "04-untitled.flac");
    // A title of 400 bytes must arrive whole.
    EXPECT_EQ(Titles(*player)[2].size(), 400u);

    std::string title = "unchanged";
    // The queue has five entries, 0 to 4, so 5 is the first index past the end.
    for (int32 index : { -1, 5, 1000 })
        EXPECT_EQ(player->Title(index, &title), B_BAD_INDEX) << index;
    EXPECT_EQ(title, "unchanged");
    // Nothing has been played yet: there is no current entry to show or remove.
    EXPECT_EQ(player->CurrentTitle(&title), B_BAD_INDEX);
    EXPECT_EQ(player->RemoveCurrent(), B_BAD_INDEX);
    EXPECT_EQ(Titles(*player).size(), 5u);
}

TEST_F(MpdPlayerTest, CommandsReachMpdAndTheMirrorShowsTheirEffect)
{
    auto player = Connect();
    ASSERT_TRUE(WaitForTitles(*player, StandardTitles()));
    const auto titles = StandardTitles();

    ASSERT_EQ(player->Play(1), B_OK);
    // Read without a wait: once Play returns B_OK, the mirror must already show the new current
    // entry. The checks after Next, Previous and RemoveCurrent rely on the same rule.
    EXPECT_EQ(Current(*player), titles[1]);
    EXPECT_NE(MpcStatus().find("[playing]"), std::string::npos);

    EXPECT_EQ(player->Command(Transport::Pause), B_OK);
    EXPECT_EQ(player->Command(Transport::Pause), B_OK);  // pause-on, not a toggle
    EXPECT_NE(MpcStatus().find("[paused]"), std::string::npos);
    EXPECT_EQ(player->Command(Transport::Play), B_OK);
    EXPECT_NE(MpcStatus().find("[playing]"), std::string::npos);

    EXPECT_EQ(player->Command(Transport::Next), B_OK);
    EXPECT_EQ(Current(*player), titles[2]);
    EXPECT_EQ(player->Command(Transport::Previous), B_OK);
    EXPECT_EQ(Current(*player), titles[1]);

    // Remove deletes the current song, wherever it sits in the queue.
    ASSERT_EQ(player->RemoveCurrent(), B_OK);
    EXPECT_EQ(Titles(*player),
        (std::vector<std::string> { titles[0], titles[2], titles[3], titles[4] }));
    std::string playlist;
    fServer.Mpc({ "playlist" }, &playlist);
    EXPECT_EQ(playlist.find(titles[1]), std::string::npos) << playlist;

    EXPECT_EQ(player->Command(Transport::Stop), B_OK);
    EXPECT_EQ(MpcStatus().find("[playing]"), std::string::npos);

    // The removal left four entries, so index 4, valid at the start of this test, is now out of
    // range.
    for (int32 index : { -2, -1, 4, 1000 })
        EXPECT_EQ(player->Play(index), B_BAD_INDEX) << index;
}

TEST_F(MpdPlayerTest, PicksUpQueueChangesMadeBehindItsBack)
{
    auto player = Connect();
    auto expected = StandardTitles();
    ASSERT_TRUE(WaitForTitles(*player, expected));

    ASSERT_TRUE(fServer.AddSongFile({ "c/06-added.flac", "Added Later", std::nullopt }));
    // MPD can queue only songs its database knows, so the update has to finish before the add.
    ASSERT_EQ(fServer.Mpc({ "-q", "update", "--wait" }), 0);
    ASSERT_EQ(fServer.Mpc({ "-q", "add", "c/06-added.flac" }), 0);
    expected.push_back("Added Later");
    EXPECT_TRUE(WaitForTitles(*player, expected)) << testing::PrintToString(Titles(*player));

    ASSERT_EQ(fServer.Mpc({ "-q", "del", "2" }), 0);  // mpc counts from 1
    expected.erase(expected.begin() + 1);
    EXPECT_TRUE(WaitForTitles(*player, expected)) << testing::PrintToString(Titles(*player));

    ASSERT_EQ(fServer.Mpc({ "-q", "move", "5", "1" }), 0);
    // Five entries are left after one add and one delete. Moving the fifth to the front matches a
    // rotation that makes begin() + 4 the first: A B C D E becomes E A B C D.
    std::rotate(expected.begin(), expected.begin() + 4, expected.begin() + 5);
    EXPECT_TRUE(WaitForTitles(*player, expected)) << testing::PrintToString(Titles(*player));

    // The current entry follows MPD's playback, not only our commands.
    ASSERT_EQ(fServer.Mpc({ "-q", "play", "3" }), 0);
    // mpc's position 3 is index 2 here.
    EXPECT_TRUE(WaitUntil([&] { return Current(*player) == expected[2]; }, 10s))
        << Current(*player);

    ASSERT_EQ(fServer.Mpc({ "-q", "clear" }), 0);
    EXPECT_TRUE(WaitForTitles(*player, {}));
    EXPECT_EQ(Current(*player), "<none>");
}

TEST_F(MpdPlayerTest, RecoversWhenMpdIsKilledAndRestarted)
{
    auto player = Connect();
    ASSERT_TRUE(WaitForTitles(*player, StandardTitles()));
    ASSERT_EQ(player->Play(0), B_OK);

    fServer.Kill();
    // The player notices the loss on its own thread, so the B_NO_INIT checks must wait until the
    // mirror reports it.
    ASSERT_TRUE(WaitUntil([&] { return !player->Mirror().Connected(); }, 10s));
    int32 count = -1;
    std::string title;
    EXPECT_EQ(player->Count(&count), B_NO_INIT);
    EXPECT_EQ(player->Title(0, &title), B_NO_INIT);
    EXPECT_EQ(player->CurrentTitle(&title), B_NO_INIT);
    for (Transport command : { Transport::Next, Transport::Pause })
        EXPECT_EQ(player->Command(command), B_NO_INIT);
    EXPECT_EQ(player->Play(0), B_NO_INIT);
    EXPECT_EQ(player->RemoveCurrent(), B_NO_INIT);

    std::string problem;
    ASSERT_TRUE(fServer.Start(&problem)) << problem;
    // Connected is awaited first because Count gives no answer before that, and the refill below
    // depends on a real count of 0.
    ASSERT_TRUE(WaitUntil([&] { return player->Mirror().Connected(); }, 10s));
    // A killed MPD may come back without its queue; refill it if so.
    if (player->Count(&count) == B_OK && count == 0) {
        ASSERT_EQ(fServer.Mpc({ "-q", "add", "/" }), 0);
    }
    EXPECT_TRUE(WaitForTitles(*player, StandardTitles()));
    EXPECT_EQ(player->Play(4), B_OK);
    EXPECT_EQ(Current(*player), StandardTitles()[4]);
}

TEST_F(MpdPlayerTest, AHungMpdTimesCommandsOutButNeverBlocksReads)
{
    // The 300000 µs command limit runs out before the 1000 ms call timeout, so Next must end with
    // B_TIMED_OUT while the call to MPD is still pending.
    auto player = Connect(300000);
    ASSERT_TRUE(WaitForTitles(*player, StandardTitles()));
    ASSERT_EQ(player->Play(0), B_OK);

    fServer.Pause();
    EXPECT_EQ(player->Command(Transport::Next), B_TIMED_OUT);
    // Reads come from the mirror: connected or not, they answer at once.
    int32 count = -1;
    const status_t status = player->Count(&count);
    // Both results are fine, since the connection may or may not have been given up by now. What
    // matters is that Count returns.
    EXPECT_TRUE(status == B_OK || status == B_NO_INIT) << status;

    fServer.Continue();
    // The command is repeated every 50 ms because the first tries may still meet a dropped
    // connection or a late MPD.
    EXPECT_TRUE(WaitUntil([&] { return player->Command(Transport::Play) == B_OK; }, 15s, 50ms));
    EXPECT_TRUE(WaitForTitles(*player, StandardTitles()));
}
