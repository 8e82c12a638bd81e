// quorvant-player --mpris against real media players on a private session
// bus: VLC with a track list, mpv (mpv-mpris) without one, a player that
// quits and comes back, and no player or no bus at all. Every check of what
// a command did asks the player itself over the bus.
#include "MprisPlayers.h"
#include "PlayerProgram.h"

#include <QuorvantProtocol.h>

#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;
using namespace quorvant;
using playertest::BusClient;
using playertest::FetchCurrentTitle;
using playertest::FetchPlaylist;
using playertest::MediaPlayerProcess;
using playertest::PlayerProgram;
using playertest::SendRequest;
using playertest::SessionBus;
using playertest::TaggedFile;
using playertest::Target;
using testsupport::WaitUntil;

namespace {

// 335 bytes in all: 31 of opening words, 300 of filler and a closing " end", so a title cut short
// anywhere on its way no longer compares equal.
const std::string kLongTitle = "A very long title that goes on " + std::string(300, 'x') + " end";

// The order is the row order the tests index by: row 2 is the party title, row 3 the long one. The
// titles also take UTF-8 sequences of two, three and four bytes through the whole chain.
std::vector<TaggedFile> FourTaggedFiles()
{
    return {
        { "cafe.flac", "Café au lait" },
        { "night.flac", "夜の歌" },
        { "party.flac", "Party 🎉 time" },
        { "long.flac", kLongTitle },
    };
}

// Each search resumes one byte after the last hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The tests use it on stderr to tell a message said once from one repeated at
// every retry.
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Each test gets a fresh fixture, hence a bus of its own. Players and programs are locals of the
// test body, so they are destroyed before the fixture's bus, which MediaPlayerProcess keeps by
// reference.
class MprisProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies can
        // take a started bus for granted.
        if (const std::string why = SessionBus::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        std::string problem;
        ASSERT_TRUE(fBus.Start(&problem)) << problem;
    }

    // Starts the player kind on the bus, or skips the test when it is not here.
    bool StartMedia(std::unique_ptr<MediaPlayerProcess>& media, MediaPlayerProcess::Kind kind,
        std::vector<TaggedFile> files)
    {
        if (const std::string why = MediaPlayerProcess::Unavailable(kind); !why.empty()) {
            ADD_FAILURE() << why;
            return false;
        }
        media = std::make_unique<MediaPlayerProcess>(kind, fBus, std::move(files));
        std::string problem;
        // A failed start leaves media set, so callers must go by the returned bool and not by the
        // pointer.
        const bool started = media->Start(&problem);
        EXPECT_TRUE(started) << problem;
        return started;
    }

    // The private bus's address goes into the child's environment only. ASSERT_TRUE needs a
    // function returning void, so a program that does not serve is recorded as a failure and still
    // handed back; the checks that follow then fail as well.
    std::unique_ptr<PlayerProgram> StartPlayer(std::vector<std::string> arguments)
    {
        testsupport::SpawnOptions options;
        options.env["DBUS_SESSION_BUS_ADDRESS"] = fBus.Address();
        auto program = std::make_unique<PlayerProgram>(arguments, options);
        EXPECT_TRUE(program->WaitUntilServing()) << program->Stderr();
        return program;
    }

    // Compares the whole list, order included, and fetches it anew on every try. A timeout only
    // returns false, which lets the caller choose between ASSERT and EXPECT.
    bool PlaylistBecomes(const std::vector<std::string>& titles,
        std::chrono::milliseconds limit = 5s)
    {
        return WaitUntil([&] { return FetchPlaylist() == titles; }, limit, 20ms);
    }

    bool CurrentTitleBecomes(const std::string& title, std::chrono::milliseconds limit = 3s)
    {
        return WaitUntil([&] { return FetchCurrentTitle() == title; }, limit, 10ms);
    }

    // Members are destroyed in reverse order: the bus goes first, while the watchdog and the
    // runtime directory still exist.
    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::Watchdog fWatchdog { 90s, "MprisProgramTest" };
    SessionBus fBus;
};

TEST_F(MprisProgramTest, VlcTrackListIsMirroredAndWorked)
{
    std::unique_ptr<MediaPlayerProcess> vlc;
    if (!StartMedia(vlc, MediaPlayerProcess::Kind::Vlc, FourTaggedFiles()))
        return;
    BusClient client(fBus.Address());
    const std::string name = vlc->BusName();
    auto player = StartPlayer({ "--mpris" });

    std::vector<std::string> titles;
    for (const TaggedFile& file : FourTaggedFiles())
        titles.push_back(file.title);
    // Fatal on failure, because everything below addresses rows by their index in titles.
    ASSERT_TRUE(PlaylistBecomes(titles)) << ::testing::PrintToString(FetchPlaylist());
    // The wait comes first because the next line dereferences the optional.
    ASSERT_TRUE(WaitUntil([&] { return client.CurrentTitle(name).has_value(); }, 5s));
    EXPECT_TRUE(CurrentTitleBecomes(*client.CurrentTitle(name)));
    EXPECT_EQ(Occurrences(player->Stderr(), "mirroring org.mpris.MediaPlayer2.vlc"), 1u)
        << player->Stderr();

    // Playing a row: the player's own Metadata says it plays that one.
    EXPECT_EQ(SendRequest(B_EXECUTE_PROPERTY, Target::Entry, 2).error, std::nullopt);
    // First the player's own title, then the front end's: the command must have worked and the
    // mirror must have followed.
    EXPECT_TRUE(WaitUntil([&] { return client.CurrentTitle(name) == titles[2]; }, 3s));
    EXPECT_TRUE(CurrentTitleBecomes(titles[2]));
    // Four rows have the indexes 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(SendRequest(B_EXECUTE_PROPERTY, Target::Entry, 4).error, B_BAD_INDEX);
    EXPECT_EQ(SendRequest(kTransportNext, Target::Player).error, std::nullopt);
    EXPECT_TRUE(WaitUntil([&] { return client.CurrentTitle(name) == titles[3]; }, 3s));
    // Back to row 2, the row the steps below count from.
    EXPECT_EQ(SendRequest(B_EXECUTE_PROPERTY, Target::Entry, 2).error, std::nullopt);
    EXPECT_TRUE(WaitUntil([&] { return client.CurrentTitle(name) == titles[2]; }, 3s));

    // Each transport label, confirmed by PlaybackStatus or Metadata.
    struct Step {
        uint32 what;
        const char* status;           // PlaybackStatus after it, or null
        std::optional<size_t> title;  // the row whose title plays after it
    };
    // The order matters: Next goes from row 2 to 3 and Previous back to 2, and Stop comes last
    // because the other steps expect a player that is playing or paused.
    const Step steps[] = {
        { kTransportPause, "Paused", std::nullopt },
        { kTransportPlay, "Playing", std::nullopt },
        { kTransportNext, "Playing", 3 },
        { kTransportPrevious, "Playing", 2 },
        { kTransportStop, "Stopped", std::nullopt },
    };
    // VLC passes through Stopped for a moment on every change of track and
    // ignores a Pause meanwhile, so each step waits for it to settle.
    EXPECT_TRUE(WaitUntil([&] { return client.PlaybackStatus(name) == "Playing"; }, 3s));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(SendRequest(step.what, Target::Player).error, std::nullopt);
        // The title is awaited before the status, since "Playing" straight after Next could still
        // be the old track's.
        if (step.title) {
            EXPECT_TRUE(
                WaitUntil([&] { return client.CurrentTitle(name) == titles[*step.title]; }, 3s));
        }
        EXPECT_TRUE(WaitUntil([&] { return client.PlaybackStatus(name) == step.status; }, 3s))
            << client.PlaybackStatus(name).value_or("none");
    }

    // Remove takes the current entry out of the player's Tracks.
    EXPECT_EQ(SendRequest(kTransportPlay, Target::Player).error, std::nullopt);
    // The deletion below names only the current entry, so row 2 has to be current first; the
    // expected list is built on that.
    ASSERT_TRUE(CurrentTitleBecomes(titles[2]));
    const size_t before = client.Tracks(name).size();
    EXPECT_EQ(SendRequest(B_DELETE_PROPERTY, Target::Entry, kCurrentEntryIndex).error,
        std::nullopt);
    EXPECT_TRUE(WaitUntil([&] { return client.Tracks(name).size() == before - 1; }, 3s));
    std::vector<std::string> left = titles;
    // Leaves three titles, with the long one moved up from row 3 to row 2.
    left.erase(left.begin() + 2);
    EXPECT_TRUE(PlaylistBecomes(left)) << ::testing::PrintToString(FetchPlaylist());

    // A track added behind our back shows by the front end's next size watch.
    const std::vector<std::string> tracks = client.Tracks(name);
    // Guards tracks.back(), which is undefined on an empty vector.
    ASSERT_FALSE(tracks.empty());
    ASSERT_TRUE(client.AddTrack(name, "file://" + vlc->MusicPath("cafe.flac"), tracks.back()));
    // The count goes from 3 to 4: cafe.flac is still listed, and the same file a second time is an
    // entry of its own.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return SendRequest(B_COUNT_PROPERTIES, Target::Entries).result
                == int32(left.size() + 1);
        },
        4s));
    EXPECT_TRUE(player->Process().Running());
}

TEST_F(MprisProgramTest, MpvWithoutTrackListShowsItsCurrentTrack)
{
    std::unique_ptr<MediaPlayerProcess> mpv;
    if (!StartMedia(mpv, MediaPlayerProcess::Kind::Mpv,
            { { "one.flac", "First song" }, { "two.flac", "Second song" },
                { "three.flac", "Third song" } }))
        return;
    BusClient client(fBus.Address());
    const std::string name = mpv->BusName();
    auto player = StartPlayer({ "--mpris=mpv" });

    // Three files are queued, but without a track list the mirror has a single row, which is
    // replaced whenever the track changes.
    ASSERT_TRUE(PlaylistBecomes({ "First song" }));
    EXPECT_TRUE(CurrentTitleBecomes("First song"));

    EXPECT_EQ(SendRequest(kTransportNext, Target::Player).error, std::nullopt);
    // One second instead of the default three: a change of track has to show promptly.
    EXPECT_TRUE(CurrentTitleBecomes("Second song", 1s));
    EXPECT_TRUE(PlaylistBecomes({ "Second song" }, 1s));

    EXPECT_EQ(SendRequest(kTransportPause, Target::Player).error, std::nullopt);
    EXPECT_TRUE(WaitUntil([&] { return client.PlaybackStatus(name) == "Paused"; }, 3s));
    EXPECT_EQ(SendRequest(kTransportPlay, Target::Player).error, std::nullopt);
    EXPECT_TRUE(WaitUntil([&] { return client.PlaybackStatus(name) == "Playing"; }, 3s));
    EXPECT_EQ(SendRequest(kTransportPrevious, Target::Player).error, std::nullopt);
    EXPECT_TRUE(CurrentTitleBecomes("First song", 1s));

    // Play/pause and the volume, straight to the player.
    EXPECT_EQ(SendRequest(kTransportToggle, Target::Player).error, std::nullopt);
    EXPECT_TRUE(WaitUntil([&] { return client.PlaybackStatus(name) == "Paused"; }, 3s));
    EXPECT_EQ(SendRequest(kTransportToggle, Target::Player).error, std::nullopt);
    EXPECT_TRUE(WaitUntil([&] { return client.PlaybackStatus(name) == "Playing"; }, 3s));
    // Built by hand because this request carries a field of its own, the level, and the answer's
    // copy of that field is checked too.
    BMessage volume(kVolumeSet);
    volume.AddSpecifier(kPropertyPlayer);
    volume.AddInt32(kFieldVolume, 40);
    BMessage answer;
    ASSERT_EQ(BMessenger(kPlayerSignature).SendMessage(&volume, &answer), B_OK);
    // Starts outside the range of a volume, so an answer without the field fails the comparison as
    // well.
    int32 level = -1;
    EXPECT_EQ(answer.FindInt32(kFieldVolume, &level), B_OK);
    EXPECT_EQ(level, 40);
    // 40 of 100 is 0.4 on the player's scale. A missing property becomes -1, which is 1.4 away and
    // so counts as not there yet; the tolerance absorbs rounding.
    EXPECT_TRUE(
        WaitUntil([&] { return std::abs(client.Volume(name).value_or(-1) - 0.4) < 0.01; }, 3s));

    // The whole reply is kept, since a refusal must arrive as an ordinary B_REPLY with the error
    // inside.
    const auto removed = SendRequest(B_DELETE_PROPERTY, Target::Entry, kCurrentEntryIndex);
    EXPECT_EQ(removed.what, B_REPLY);
    EXPECT_EQ(removed.error, B_NOT_ALLOWED);
    // Only row 0 exists here, so index 1 is out of range although mpv has more files queued.
    EXPECT_EQ(SendRequest(B_EXECUTE_PROPERTY, Target::Entry, 1).error, B_BAD_INDEX);

    EXPECT_EQ(SendRequest(kTransportStop, Target::Player).error, std::nullopt);
    EXPECT_TRUE(WaitUntil([&] { return client.PlaybackStatus(name) == "Stopped"; }, 3s));
    EXPECT_TRUE(player->Process().Running());
    EXPECT_TRUE(mpv->Pid() > 0);
}

TEST_F(MprisProgramTest, ThePlayerThatIsPlayingIsChosenOverTheFirst)
{
    if (const std::string why = MediaPlayerProcess::Unavailable(MediaPlayerProcess::Kind::Mpv);
        !why.empty())
        GTEST_SKIP() << why;
    // mpv sorts first but is paused; VLC plays.
    auto mpv = std::make_unique<MediaPlayerProcess>(MediaPlayerProcess::Kind::Mpv, fBus,
        std::vector<TaggedFile> { { "paused.flac", "Paused song" } });
    // Has to come before Start, which is why this test does not use StartMedia for mpv: that
    // helper starts the player at once.
    mpv->AddArguments({ "--pause" });
    std::string problem;
    ASSERT_TRUE(mpv->Start(&problem)) << problem;
    std::unique_ptr<MediaPlayerProcess> vlc;
    if (!StartMedia(vlc, MediaPlayerProcess::Kind::Vlc, { { "playing.flac", "Playing song" } }))
        return;
    BusClient client(fBus.Address());
    // Both states must be settled before the front end starts, or its choice would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return client.PlaybackStatus(vlc->BusName()) == "Playing"; }, 5s));
    ASSERT_EQ(client.PlaybackStatus(mpv->BusName()), "Paused");

    auto player = StartPlayer({ "--mpris" });
    EXPECT_TRUE(PlaylistBecomes({ "Playing song" }));
    EXPECT_NE(player->Stderr().find("mirroring org.mpris.MediaPlayer2.vlc"), std::string::npos)
        << player->Stderr();
    EXPECT_NE(player->Stderr().find("the one that is playing"), std::string::npos);
}

TEST_F(MprisProgramTest, APlayerThatQuitsAndComesBackIsMirroredAgain)
{
    std::unique_ptr<MediaPlayerProcess> mpv;
    if (!StartMedia(mpv, MediaPlayerProcess::Kind::Mpv, { { "song.flac", "Only song" } }))
        return;
    auto player = StartPlayer({ "--mpris" });
    ASSERT_TRUE(PlaylistBecomes({ "Only song" }));

    mpv->Stop();
    // The mirror has to empty itself; the title then carries the reason, and a transport command
    // is refused with B_NO_INIT.
    EXPECT_TRUE(WaitUntil(
        [&] { return SendRequest(B_COUNT_PROPERTIES, Target::Entries).result == 0; }, 2s));
    EXPECT_EQ(FetchCurrentTitle(), "No MPRIS player on the D-Bus session bus");
    EXPECT_EQ(SendRequest(kTransportPlay, Target::Player).error, B_NO_INIT);

    std::string problem;
    ASSERT_TRUE(mpv->Start(&problem)) << problem;
    EXPECT_TRUE(PlaylistBecomes({ "Only song" }, 1s));
    const std::string said = player->Stderr();
    EXPECT_EQ(Occurrences(said, "org.mpris.MediaPlayer2.mpv left the D-Bus session bus"), 1u)
        << said;
    // Two: once at the first start and once after the return.
    EXPECT_EQ(Occurrences(said, "mirroring org.mpris.MediaPlayer2.mpv"), 2u) << said;
}

TEST_F(MprisProgramTest, AHungPlayerDelaysOnlyItsOwnCommands)
{
    std::unique_ptr<MediaPlayerProcess> mpv;
    if (!StartMedia(mpv, MediaPlayerProcess::Kind::Mpv, { { "song.flac", "Only song" } }))
        return;
    auto player = StartPlayer({ "--mpris" });
    ASSERT_TRUE(PlaylistBecomes({ "Only song" }));

    // A stopped process keeps its connection, so its name stays on the bus and the front end
    // cannot take it for a player that quit.
    mpv->Pause();
    // Titles come from the mirror at once; a command waits out its limit.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(FetchPlaylist(), std::vector<std::string> { "Only song" });
    EXPECT_EQ(FetchCurrentTitle(), "Only song");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);
    EXPECT_EQ(SendRequest(kTransportPause, Target::Player).error, B_TIMED_OUT);
    // A command that timed out must not cost the mirror its contents.
    EXPECT_EQ(FetchCurrentTitle(), "Only song");

    mpv->Continue();
    BusClient client(fBus.Address());
    // The earlier Pause may still reach mpv now. Pausing twice leaves it paused, whereas a second
    // toggle would undo the first.
    EXPECT_EQ(SendRequest(kTransportPause, Target::Player).error, std::nullopt);
    EXPECT_TRUE(WaitUntil([&] { return client.PlaybackStatus(mpv->BusName()) == "Paused"; }, 3s));
}

TEST_F(MprisProgramTest, TheSessionBusGoingAwayIsSaidOnceAndSurvived)
{
    std::unique_ptr<MediaPlayerProcess> mpv;
    if (!StartMedia(mpv, MediaPlayerProcess::Kind::Mpv, { { "song.flac", "Only song" } }))
        return;
    auto player = StartPlayer({ "--mpris" });
    ASSERT_TRUE(PlaylistBecomes({ "Only song" }));

    fBus.Stop();
    EXPECT_TRUE(CurrentTitleBecomes("The D-Bus session bus is not reachable"));
    EXPECT_EQ(SendRequest(B_COUNT_PROPERTIES, Target::Entries).result, 0);
    std::this_thread::sleep_for(500ms);  // a few tries at the missing bus

    std::string problem;
    // The running front end got its address when it was spawned, so it can only find this bus if
    // it comes back at the same one.
    ASSERT_TRUE(fBus.Start(&problem)) << problem;
    std::unique_ptr<MediaPlayerProcess> again;
    if (!StartMedia(again, MediaPlayerProcess::Kind::Mpv, { { "song.flac", "Only song" } }))
        return;
    // A longer limit, as the front end must first reconnect and then find the new mpv.
    EXPECT_TRUE(PlaylistBecomes({ "Only song" }, 8s));
    const std::string said = player->Stderr();
    // Once each, however many tries failed in between.
    EXPECT_EQ(Occurrences(said, "lost the D-Bus session bus at " + fBus.Address()), 1u) << said;
    EXPECT_EQ(Occurrences(said, "back on the D-Bus session bus"), 1u) << said;
    EXPECT_TRUE(player->Process().Running());
}

TEST_F(MprisProgramTest, NoPlayerOnTheBusIsSaidInTheTitle)
{
    auto player = StartPlayer({ "--mpris" });
    EXPECT_TRUE(CurrentTitleBecomes("No MPRIS player on the D-Bus session bus"));
    EXPECT_EQ(SendRequest(B_COUNT_PROPERTIES, Target::Entries).result, 0);
    // The first program must be gone before the second starts, so that the requests below can only
    // reach the new one.
    player.reset();
    auto named = StartPlayer({ "--mpris=vlc" });
    EXPECT_TRUE(CurrentTitleBecomes(
        "MPRIS player org.mpris.MediaPlayer2.vlc is not on the D-Bus session bus"));
    EXPECT_NE(named->Stderr().find("org.mpris.MediaPlayer2.vlc is not on the D-Bus session bus"),
        std::string::npos);
}

TEST_F(MprisProgramTest, WithoutASessionBusItExitsWithOneLine)
{
    testsupport::SpawnOptions options;
    // A well-formed address in a folder that exists, but with no socket there, so connecting fails
    // with the system's "No such file or directory".
    options.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + fBus.Dir().File("no-such-bus");
    // Not through StartPlayer, which would report a failure when the program does not serve.
    PlayerProgram player({ "--mpris" }, options);
    const auto status = player.Process().Wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(testsupport::ChildProcess::ExitCode(*status), 1);
    const std::string said = player.Stderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no-such-bus"), std::string::npos) << said;
    EXPECT_NE(said.find("No such file or directory"), std::string::npos) << said;
}

}  // namespace
