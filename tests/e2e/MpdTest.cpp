// The player endpoint mirroring a real MPD: the rows come from MPD's queue,
// OK on a row makes MPD play it, and MPD going away and coming back between
// keys hangs nothing.
#include "FlowFixture.h"
#include "Servers.h"

#include <signal.h>

namespace e2e {
namespace {

using testsupport::ChildProcess;

const std::vector<std::string> kMpdTitles = { "Naima", "So What", "Round Midnight" };

class MpdFlowTest : public FlowTest {
protected:
    void SetUp() override
    {
        const std::string missing = MissingTools({ "mpd", "mpc", "flac" });
        if (!missing.empty())
            GTEST_SKIP() << "needs " << missing << " (Debian packages mpd, mpc, flac)";
        fMpd = std::make_unique<MpdServer>(kMpdTitles);
        fMpd->Start();
        HoldTracks();
        fMpd->Mpc({ "-q", "play", "1" });
        fTitles = kMpdTitles;
        fSystem.StartPlayer({ "--mpd" }, { { "MPD_HOST", fMpd->Host() } });
        fSystem.StartHeadless(1920, 1080);
    }

    // The tracks last 2 s; repeating the one playing keeps the title still
    // while the test looks at it.
    void HoldTracks()
    {
        fMpd->Mpc({ "-q", "single", "on" });
        fMpd->Mpc({ "-q", "repeat", "on" });
    }

    std::string MpdCurrent() const
    {
        std::string current = fMpd->Mpc({ "current", "-f", "%title%" });
        while (!current.empty() && current.back() == '\n')
            current.pop_back();
        return current;
    }

    void ExpectMpdPlaying(const std::string& title)
    {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return MpdCurrent() == title; }, 10s, 50ms))
            << "MPD plays \"" << MpdCurrent() << "\", not \"" << title << "\"";
    }

    std::unique_ptr<MpdServer> fMpd;
};

TEST_F(MpdFlowTest, RowsComeFromTheQueueAndOkMakesMpdPlayTheRow)
{
    Send({ "ok" });
    ExpectPlaylistCurrent(kMpdTitles.size());
    ExpectTitle(kMpdTitles[0]);
    WaitForFirstSizeCheck();
    Send({ "ok", "down", "down", "ok" });
    ExpectRowSelected(2, kMpdTitles.size());
    ExpectMpdPlaying(kMpdTitles[2]);
    ExpectTitle(kMpdTitles[2]);
    Send({ "cancel", "down", "ok", "ok" });  // "prev"
    ExpectMpdPlaying(kMpdTitles[1]);
    ExpectTitle(kMpdTitles[1]);
}

TEST_F(MpdFlowTest, MpdKilledAndRestartedBetweenKeys)
{
    Send({ "ok" });
    ExpectPlaylistCurrent(kMpdTitles.size());
    fMpd->Kill();
    Send({ "down", "ok", "down", "down", "down", "down" });
    ExpectLabelSelected(kNext);
    Send({ "ok" });  // "next" with MPD gone
    ExpectLabelSelected(kNext);
    ASSERT_TRUE(fSystem.Player().Running()) << fSystem.Logs();

    fMpd->Start();  // a clean MPD: the same tracks, stopped
    HoldTracks();
    Send({ "cancel", "up" });
    Expect(
        "the queue's rows back once the endpoint has reconnected",
        [](const ScreenReading& s) {
            return s.PlaylistMarker() == kGreen && s.PlaylistRows().size() == kMpdTitles.size();
        },
        20s);
    Send({ "ok", "down", "ok" });
    ExpectMpdPlaying(kMpdTitles[1]);
    ExpectTitle(kMpdTitles[1]);
    ASSERT_TRUE(fSystem.FrontEnd().Running());
    EXPECT_EQ(ChildProcess::ExitCode(fSystem.FrontEnd().Stop(SIGTERM, 5000ms)), 0)
        << fSystem.Logs();
}

}  // namespace
}  // namespace e2e
