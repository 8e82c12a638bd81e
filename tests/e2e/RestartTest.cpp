// The player dies and comes back while a person keeps pressing keys: the
// front end must neither hang nor crash, and must show the new player's
// playlist once it is back.
#include "FlowFixture.h"

#include <signal.h>

namespace e2e {
namespace {

using testsupport::ChildProcess;

TEST_F(FlowTest, KeysKeepWorkingWhileThePlayerIsGoneAndAfterItReturns)
{
    StartWithPlaylist();
    Send({ "ok" });
    ExpectPlaylistCurrent(4);

    fSystem.KillPlayer();
    // With no player every rebuild finds no entries; the keys still move
    // the markers and labels at once.
    Send({ "down" });
    ExpectTransportCurrent(0);
    Send({ "ok", "down", "ok" });  // "play" to a player that is not there
    ExpectLabelSelected(kPlay);
    Send({ "cancel", "up", "ok" });
    Expect("playlist entered with no rows", [](const ScreenReading& s) {
        return s.IsShown() && s.PlaylistMarker() == kGreen && s.PlaylistRows().empty();
    });

    const std::vector<std::string> titles
        = { "Naima", "So What", "Round Midnight", "Footprints", "Moanin" };
    WritePlaylist(titles);
    StartPlayerOnPlaylist();
    Send({ "cancel" });  // leaving the panel highlights it: a rebuild
    ExpectPlaylistCurrent(titles.size());
    ExpectTitle(titles[0]);
    Send({ "ok", "down", "ok" });
    ExpectTitle(titles[1]);

    ASSERT_TRUE(fSystem.FrontEnd().Running());
    EXPECT_EQ(ChildProcess::ExitCode(fSystem.FrontEnd().Stop(SIGTERM, 5000ms)), 0)
        << fSystem.Logs();
}

// The size watch asks the player for its count every few seconds, hidden or
// not; it must survive a player that is restarted with a longer playlist
// and show the new rows without a key.
TEST_F(FlowTest, SizeWatchPicksUpARestartedPlayersPlaylist)
{
    StartWithPlaylist({ "Naima", "So What" });
    Send({ "ok" });
    ExpectPlaylistCurrent(2);
    WaitForFirstSizeCheck();  // from here on only a change of size rebuilds
    fSystem.KillPlayer();
    WritePlaylist({ "Naima", "So What", "Round Midnight" });
    StartPlayerOnPlaylist();
    Expect(
        "the third row, brought by the size watch",
        [](const ScreenReading& s) { return s.PlaylistRows().size() == 3; }, 15s);
    ASSERT_TRUE(fSystem.FrontEnd().Running());
}

}  // namespace
}  // namespace e2e
