// The player endpoint mirroring real media players over a private D-Bus
// session bus, seen on the front end's screen: VLC's track list as rows,
// keys that make VLC play a row, skip and remove, and the title band
// saying that no player is there until one starts. What VLC does is
// checked by asking VLC itself.
#include "FlowFixture.h"
#include "MprisPlayers.h"
#include "Servers.h"

namespace e2e {
namespace {

using playertest::BusClient;
using playertest::MediaPlayerProcess;
using playertest::SessionBus;

const std::vector<playertest::TaggedFile> kVlcFiles = {
    { "cafe.flac", "Café au lait" },
    { "night.flac", "夜の歌" },
    { "party.flac", "Party 🎉" },
    { "long.flac",
        "A very long title that is far wider than any screen it is shown on, "
        "so the title band has to move it to and fro" },
};

class MprisFlowTest : public FlowTest {
protected:
    void SetUp() override
    {
        if (const std::string why = SessionBus::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        std::string problem;
        ASSERT_TRUE(fBus.Start(&problem)) << problem;
    }

    void StartPlayerAndFrontEnd()
    {
        fSystem.StartPlayer({ "--mpris" }, { { "DBUS_SESSION_BUS_ADDRESS", fBus.Address() } });
        fSystem.StartHeadless(1920, 1080);
    }

    // A media player on the bus, or a failure saying why not.
    std::unique_ptr<MediaPlayerProcess> StartMedia(MediaPlayerProcess::Kind kind,
        const std::vector<playertest::TaggedFile>& files)
    {
        if (const std::string why = MediaPlayerProcess::Unavailable(kind); !why.empty()) {
            ADD_FAILURE() << why;
            return nullptr;
        }
        auto media = std::make_unique<MediaPlayerProcess>(kind, fBus, files);
        std::string problem;
        if (!media->Start(&problem)) {
            ADD_FAILURE() << problem;
            return nullptr;
        }
        fTitles.clear();
        for (const auto& file : files)
            fTitles.push_back(file.title);
        return media;
    }

    void ExpectVlcPlaying(BusClient& client, const std::string& title)
    {
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return client.CurrentTitle("org.mpris.MediaPlayer2.vlc") == title; }, 5s, 20ms))
            << "VLC plays \""
            << client.CurrentTitle("org.mpris.MediaPlayer2.vlc").value_or("nothing") << "\"";
    }

    SessionBus fBus;
};

TEST_F(MprisFlowTest, VlcRowsPlayAndRemoveFromTheRemote)
{
    auto vlc = StartMedia(MediaPlayerProcess::Kind::Vlc, kVlcFiles);
    ASSERT_TRUE(vlc);
    BusClient client(fBus.Address());
    StartPlayerAndFrontEnd();

    Send({ "ok" });
    ExpectPlaylistCurrent(kVlcFiles.size());
    ExpectTitle(kVlcFiles[0].title);
    WaitForFirstSizeCheck();
    Send({ "ok", "down", "ok" });
    ExpectRowSelected(1, kVlcFiles.size());
    ExpectVlcPlaying(client, kVlcFiles[1].title);
    // (Colour emoji are no white ink, so the band is checked on this one.)
    ExpectTitle(kVlcFiles[1].title);

    // "next", then "remove" of what it moved to.
    Send({ "cancel", "down", "ok", "down", "down", "down", "down", "ok" });
    ExpectLabelSelected(kNext);
    ExpectVlcPlaying(client, kVlcFiles[2].title);
    const size_t before = client.Tracks(vlc->BusName()).size();
    Send({ "down", "ok" });
    ExpectLabelSelected(kRemove);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return client.Tracks(vlc->BusName()).size() == before - 1; }, 5s, 20ms));
    // While the transport bar is entered every key rebuilds the rows.
    Send({ "up", "down" });
    Expect("the rows without the removed track", [&](const ScreenReading& s) {
        return s.IsShown() && s.PlaylistRows().size() == kVlcFiles.size() - 1;
    });

    // The other labels, each confirmed by VLC.
    const std::string name = vlc->BusName();
    const auto expectStatus = [&](const char* status) {
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return client.PlaybackStatus(name) == status; }, 5s, 20ms))
            << "VLC is " << client.PlaybackStatus(name).value_or("gone") << ", not " << status;
    };
    // Removing the playing track leaves VLC stopped: "play" first.
    Send({ "up", "up", "up", "up", "ok" });
    ExpectLabelSelected(kPlay);
    expectStatus("Playing");
    Send({ "down", "ok" });
    ExpectLabelSelected(kPause);
    expectStatus("Paused");
    const std::string playing = client.CurrentTitle(name).value_or("");
    Send({ "up", "up", "ok" });
    ExpectLabelSelected(kPrev);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return client.CurrentTitle(name).value_or(playing) != playing; }, 5s, 20ms));
    Send({ "down", "down", "down", "ok" });
    ExpectLabelSelected(kStop);
    expectStatus("Stopped");
    ASSERT_TRUE(fSystem.Player().Running()) << fSystem.Logs();
}

TEST_F(MprisFlowTest, NoPlayerIsSaidInTheTitleUntilOneStarts)
{
    StartPlayerAndFrontEnd();
    const std::string line = "No MPRIS player on the D-Bus session bus";
    const ScreenLayout& layout = fSystem.Layout();
    ASSERT_GT(InkWidth(line, layout.TitleFontSize()), layout.Width()) << line;
    Send({ "ok" });
    // Wider than the band, the line moves: its white ink spans the band.
    Expect(
        "the window shown over an empty playlist, the band's width of white title ink",
        [&](const ScreenReading& s) {
            const auto ink = s.TitleInk();
            return s.IsShown() && s.PlaylistRows().empty() && ink
                && ink->Width() >= layout.Width() * 9 / 10;
        },
        1s);

    auto mpv = StartMedia(MediaPlayerProcess::Kind::Mpv,
        { { "one.flac", "Naima" }, { "two.flac", "So What" } });
    ASSERT_TRUE(mpv);
    ExpectTitle("Naima");
    // Without a track list the one row is the current track; it comes with
    // the main menu's next check of the playlist's size.
    Expect(
        "one row, the current track",
        [](const ScreenReading& s) { return s.IsShown() && s.PlaylistRows().size() == 1; }, 6s);
}

}  // namespace
}  // namespace e2e
