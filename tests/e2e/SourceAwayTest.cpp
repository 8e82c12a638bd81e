// The player running while MPD is not there for it: the title band says
// so as soon as the window shows, over an empty playlist, and MPD's queue
// takes its place once MPD is back. (What the line says is checked
// against the player's answers in the player's own tests.)
#include "FlowFixture.h"
#include "Servers.h"

namespace e2e {
namespace {

const std::vector<std::string> kMpdTitles = { "Naima", "So What", "Round Midnight" };

class SourceAwayTest : public FlowTest {
protected:
    void SetUp() override
    {
        const std::string missing = MissingTools({ "mpd", "mpc", "flac" });
        if (!missing.empty())
            GTEST_SKIP() << "needs " << missing << " (Debian packages mpd, mpc, flac)";
        fMpd = std::make_unique<MpdServer>(kMpdTitles);
    }

    void StartPlayerAndFrontEnd(const std::string& mpdHost)
    {
        fSystem.StartPlayer({ "--mpd" }, { { "MPD_HOST", mpdHost } });
        fSystem.StartHeadless(1920, 1080);
    }

    // OK shows the window; within a second its title band holds the line,
    // over no rows. The line is wider than the band, so it moves: its
    // white ink runs from one edge of the band to the other.
    void ExpectLineAfterOk(const std::string& line)
    {
        const ScreenLayout& layout = fSystem.Layout();
        ASSERT_GT(InkWidth(line, layout.TitleFontSize()), layout.Width()) << line;
        Send({ "ok" });
        Expect(
            "the window shown over an empty playlist, the band's width of white title ink",
            [&](const ScreenReading& s) {
                const auto ink = s.TitleInk();
                return s.IsShown() && s.PlaylistRows().empty() && ink
                    && ink->Width() >= layout.Width() * 9 / 10;
            },
            1s);
    }

    void ExpectTitleWithin(const std::string& title, std::chrono::milliseconds limit)
    {
        const auto wanted = std::find(fTitles.begin(), fTitles.end(), title) - fTitles.begin();
        const ScreenLayout& layout = fSystem.Layout();
        Expect(
            "title band showing \"" + title + "\", centred",
            [&](const ScreenReading& s) {
                const auto ink = s.TitleInk();
                if (!ink)
                    return false;
                const int centre = (ink->left + ink->right) / 2;
                return NearestTitle(fTitles, layout.TitleFontSize(), ink->Width()) == wanted
                    && std::abs(centre - (layout.Width() - 1 - 10) / 2) <= 12;
            },
            limit);
    }

    std::unique_ptr<MpdServer> fMpd;
};

TEST_F(SourceAwayTest, MpdStoppedIsSaidInTheTitleUntilItStarts)
{
    StartPlayerAndFrontEnd(fMpd->Host());
    ExpectLineAfterOk("MPD at " + fMpd->Host() + " is not reachable");

    fMpd->Start();
    fMpd->Mpc({ "-q", "single", "on" });
    fMpd->Mpc({ "-q", "repeat", "on" });
    fMpd->Mpc({ "-q", "play", "1" });
    fTitles = kMpdTitles;
    ExpectTitleWithin(kMpdTitles[0], 3s);
    // The rows come with the main menu's next check of the playlist's size.
    Expect(
        "the queue's rows",
        [](const ScreenReading& s) { return s.PlaylistRows().size() == kMpdTitles.size(); }, 7s);
}

TEST_F(SourceAwayTest, AWrongPasswordIsSaidInTheTitle)
{
    fMpd->Start();
    StartPlayerAndFrontEnd("wrong-secret@" + fMpd->Host());
    ExpectLineAfterOk("MPD at " + fMpd->Host() + " refused the password");
}

}  // namespace
}  // namespace e2e
