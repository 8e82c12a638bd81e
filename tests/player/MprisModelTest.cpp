// The mirror of an MPRIS player fed with recorded replies and signals,
// the quirks of real players included: VLC's coalesced TrackAdded, its
// Tracks lagging behind AddTrack, its GetTracksMetadata failing whole for
// one unknown id, its signals naming the interface without "org.mpris.".
#include "MprisModel.h"
#include "MprisRecorded.h"
#include "MprisTitle.h"

#include <gtest/gtest.h>

#include <functional>

using player::MpdCommand;
using player::MprisModel;
using player::MprisQueue;
using player::MprisValue;
using player::Transport;
using namespace playertest;

namespace {

constexpr const char* kVlcTrackList = "MediaPlayer2.TrackList";  // as VLC names it
constexpr const char* kTrackList = "org.mpris.MediaPlayer2.TrackList";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

std::string Id(int n)
{
    return "/org/videolan/vlc/playlist/" + std::to_string(n);
}

// A player with tracks 1..n titled "T1".."Tn", mirrored with its track list
// read once.
struct Mirrored {
    // Runs the whole first read: the list of ids goes in, then the recorded player answers the
    // metadata requests that follow from it. With n = 0 the list is read but empty, and a test
    // supplies its own.
    explicit Mirrored(int n)
    {
        model.SetTrackList(true);
        std::vector<std::string> ids;
        for (int i = 1; i <= n; i++) {
            player.Add(Id(i), Metadata(Id(i), "T" + std::to_string(i)));
            ids.push_back(Id(i));
        }
        model.TracksRead(Ids(ids));
        player.AnswerAll(model);
    }
    std::vector<std::string> Rows() { return Titles(*model.Rows()); }
    // Packs the arguments into one value, the form the message reader delivers. The returned wants
    // tell what has to be read again; the scripts below ignore them and make those reads
    // themselves.
    MprisModel::Wants Signal(const char* interface, const char* member,
        std::vector<MprisValue> arguments)
    {
        return model.Signal(interface, member, Arguments(std::move(arguments)));
    }

    MprisModel model;
    RecordedTrackList player;
};

// The last argument of PropertiesChanged: names of properties that changed without their new
// values being sent, so Tracks has to be fetched.
MprisValue TracksInvalidated()
{
    return MprisValue::List({ MprisValue::String("Tracks") });
}

// Each case starts from a fresh mirror of tracks 1..n, runs its script and compares the rows. A
// script has to answer every metadata read it causes, because no slice may be left pending at the
// end.
TEST(MprisModel, RecordedSequencesLeaveTheMirrorAsThePlayerIs)
{
    const struct {
        const char* what;
        int tracks;
        std::function<void(Mirrored&)> script;
        std::vector<std::string> rows;
    } cases[] = {
        { "tracks in the player's order", 3, [](Mirrored&) {}, { "T1", "T2", "T3" } },
        { "one stale id fails the whole call: only it is dropped", 9,
            [](Mirrored& m) {
                // The player knows 20 and 21 but not 99, so a request that includes 99 is refused
                // as a whole. The other new ids must still get their titles. T3 to T9 go because
                // the new list leaves them out.
                m.player.Add(Id(20), Metadata(Id(20), "T20"));
                m.player.Add(Id(21), Metadata(Id(21), "T21"));
                m.model.TracksRead(Ids({ Id(1), Id(20), Id(99), Id(21), Id(2) }));
                m.player.AnswerAll(m.model);
            },
            { "T1", "T20", "T21", "T2" } },
        { "coalesced TrackAdded: a list of tracks, 'after' one of its own", 2,
            [](Mirrored& m) {
                // The 'after' id is 8, one of the two tracks being added, so it gives no position
                // in the old list. Both go to the end in the order given.
                m.Signal(kVlcTrackList, "TrackAdded",
                    { MprisValue::List({ Metadata(Id(7), "T7"), Metadata(Id(8), "T8") }),
                        MprisValue::Path(Id(8)) });
            },
            { "T1", "T2", "T7", "T8" } },
        { "TrackAdded after a listed id, in MPRIS's documented form", 3,
            [](Mirrored& m) {
                m.Signal(kTrackList, "TrackAdded",
                    { Metadata(Id(9), "T9"), MprisValue::Path(Id(1)) });
            },
            { "T1", "T9", "T2", "T3" } },
        { "TrackAdded after NoTrack goes first", 2,
            [](Mirrored& m) {
                // NoTrack is the path MPRIS reserves for "no track"; as the 'after' id it means
                // the front of the list, not an unknown track.
                m.Signal(kTrackList, "TrackAdded",
                    { Metadata(Id(9), "T9"),
                        MprisValue::Path("/org/mpris/MediaPlayer2/TrackList/NoTrack") });
            },
            { "T9", "T1", "T2" } },
        { "stale Tracks after AddTrack keep the added track", 3,
            [](Mirrored& m) {
                // The order matters: Tracks is invalidated, the signal adds 4, and only then does
                // the read return a list without 4. Taking that list at its word would lose the
                // row again.
                m.Signal(kProperties, "PropertiesChanged",
                    { MprisValue::String(kTrackList), MprisValue::Dict({}), TracksInvalidated() });
                m.Signal(kVlcTrackList, "TrackAdded",
                    { MprisValue::List({ Metadata(Id(4), "T4") }), MprisValue::Path(Id(4)) });
                m.model.TracksRead(Ids({ Id(1), Id(2), Id(3) }));  // VLC's stale list
                m.player.AnswerAll(m.model);
            },
            { "T1", "T2", "T3", "T4" } },
        { "TrackListReplaced forgets what signals added", 2,
            [](Mirrored& m) {
                // The opposite of the stale list above: a list sent with TrackListReplaced is the
                // player's own statement of what it holds, so 9, added by a signal a moment
                // before, goes when the list leaves it out.
                m.Signal(kTrackList, "TrackAdded",
                    { Metadata(Id(9), "T9"), MprisValue::Path(Id(2)) });
                m.Signal(kTrackList, "TrackListReplaced",
                    { Ids({ Id(2), Id(1) }), MprisValue::Path(Id(2)) });
                m.player.AnswerAll(m.model);
            },
            { "T2", "T1" } },
        { "TrackRemoved under the unprefixed interface name", 3,
            [](Mirrored& m) {
                m.Signal(kVlcTrackList, "TrackRemoved", { MprisValue::Path(Id(2)) });
            },
            { "T1", "T3" } },
        { "a TrackList signal of another interface is not ours", 3,
            [](Mirrored& m) {
                // This name also ends in ".TrackList" and the id is a listed one, so comparing
                // only the end of the interface name would remove T2.
                m.Signal("org.example.TrackList", "TrackRemoved", { MprisValue::Path(Id(2)) });
            },
            { "T1", "T2", "T3" } },
        { "TrackMetadataChanged retitles a row", 2,
            [](Mirrored& m) {
                m.Signal(kTrackList, "TrackMetadataChanged",
                    { MprisValue::Path(Id(2)), Metadata(Id(2), "Real title") });
            },
            { "T1", "Real title" } },
        { "repeated and mistyped ids are listed once and skipped", 2,
            [](Mirrored& m) {
                // Five entries give two rows: the second Id(1) adds nothing, and the integer and
                // the empty string are no ids. Both titles are already known, so no metadata has
                // to be read.
                MprisValue ids = Ids({ Id(1), Id(2), Id(1) });
                ids.items.push_back(MprisValue::Int(5));
                ids.items.push_back(MprisValue::String(""));
                m.model.TracksRead(ids);
            },
            { "T1", "T2" } },
        { "a reply that leaves an id out drops that id", 0,
            [](Mirrored& m) {
                m.model.TracksRead(Ids({ Id(1), Id(2) }));
                // The slice is taken and answered by hand, because here the call succeeds and yet
                // says nothing about Id(1). If that id stayed listed without a title, it would be
                // asked for again and again.
                const auto ids = m.model.NextSlice(10);
                m.model.SliceAnswered(ids, B_OK,
                    Arguments({ MprisValue::List({ Metadata(Id(2), "T2") }) }));
            },
            { "T2" } },
        { "a timed-out slice is read again", 0,
            [](Mirrored& m) {
                m.player.Add(Id(1), Metadata(Id(1), "T1"));
                m.model.TracksRead(Ids({ Id(1) }));
                // A timeout says nothing about the ids themselves, so unlike a refusal it must not
                // cost a track its row. The slice goes back to be read and AnswerAll() then gets
                // the title.
                m.model.SliceAnswered(m.model.NextSlice(10), B_TIMED_OUT, Arguments({}));
                m.player.AnswerAll(m.model);
            },
            { "T1" } },
        { "wrong types change nothing", 2,
            [](Mirrored& m) {
                // The interface name is right in each of these, so only the argument types can
                // stop them: a string for the dictionary, integers for a list, metadata or a path,
                // no argument at all, and a string for the list of ids.
                m.Signal(kProperties, "PropertiesChanged",
                    { MprisValue::String(kTrackList), MprisValue::String("Tracks"),
                        MprisValue::Int(3) });
                m.Signal(kTrackList, "TrackAdded", { MprisValue::Int(1), MprisValue::Int(2) });
                m.Signal(kTrackList, "TrackRemoved", {});
                m.Signal(kTrackList, "TrackListReplaced", { MprisValue::String("nope") });
            },
            { "T1", "T2" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mirrored mirrored(c.tracks);
        c.script(mirrored);
        EXPECT_EQ(mirrored.Rows(), c.rows);
        // Catches a script whose rows look right while the model still waits for the metadata of
        // some id.
        EXPECT_FALSE(mirrored.model.SlicesPending());
    }
}

TEST(MprisModel, AStaleIdCostsFewCallsAmongMany)
{
    Mirrored mirrored(0);
    std::vector<std::string> ids;
    for (int i = 1; i <= 64; i++) {
        ids.push_back(Id(i));
        // Id(37) is listed but unknown to the player, so each slice that contains it is refused.
        if (i != 37)
            mirrored.player.Add(Id(i), Metadata(Id(i), "T" + std::to_string(i)));
    }
    mirrored.model.TracksRead(Ids(ids));
    // One slice of 64, refused; then halves down to the stale one.
    const size_t calls = mirrored.player.AnswerAll(mirrored.model, 64);
    // 64 is two to the sixth, so six halvings lead from the full slice to the single id. Each
    // level costs at most two calls, one per half: 1 + 2 * 6 = 13, against 64 when asking one by
    // one.
    EXPECT_LE(calls, 1u + 2u * 6u);
    EXPECT_EQ(mirrored.model.Rows()->size(), 63u);
}

TEST(MprisModel, AHugeTracksListIsCutAndCostsNoMoreThanTheCut)
{
    Mirrored mirrored(0);
    std::vector<std::string> ids;
    for (int i = 0; i < 100000; i++)
        ids.push_back(Id(i));
    mirrored.model.TracksRead(Ids(ids));
    // The cut is made when the list is taken in, before any metadata is asked for. No slice is
    // answered here, so the queue is full while the rows are still empty.
    EXPECT_EQ(mirrored.model.Queue().Size(), MprisQueue::kMostEntries);
    // Nothing shows before its title is in: no empty rows.
    EXPECT_TRUE(mirrored.model.Rows()->empty());
}

TEST(MprisModel, TheCurrentTrackFollowsPlayerMetadata)
{
    Mirrored mirrored(3);
    MprisModel& model = mirrored.model;
    auto wants
        = model.PlayerProperties(MprisValue::Dict({ { "Metadata", Metadata(Id(2), "T2") } }));
    // Id(2) is in the list, so the list is still good and need not be read again.
    EXPECT_FALSE(wants.readTracks);
    model.Rows();
    // Rows count from zero, so the second track is row 1. CurrentRow() is asked only after Rows(),
    // whose result is not needed here.
    EXPECT_EQ(model.CurrentRow(), 1);
    EXPECT_EQ(model.CurrentTitle(), "T2");

    // A current track the list lacks means the list is stale.
    wants = model.PlayerProperties(MprisValue::Dict({ { "Metadata", Metadata(Id(9), "T9") } }));
    EXPECT_TRUE(wants.readTracks);
    model.Rows();
    EXPECT_EQ(model.CurrentRow(), -1);
    // The title comes from the player's own metadata, so it is known even while the track has no
    // row.
    EXPECT_EQ(model.CurrentTitle(), "T9");

    // No track at all: no current title.
    model.PlayerProperties(MprisValue::Dict({ { "Metadata", MprisValue::Dict({}) } }));
    EXPECT_EQ(model.CurrentTitle(), "");
}

TEST(MprisModel, CommandsBecomeMethodsWhereThePlayerAllows)
{
    // CanControl is set apart from the other permissions because it overrides them: without it
    // even Play is refused when CanPlay is true. The metadata makes Id(2) the current track, which
    // RemoveCurrent needs.
    const auto caps = [](bool control, bool others) {
        return MprisValue::Dict({ { "CanControl", MprisValue::Bool(control) },
            { "CanGoPrevious", MprisValue::Bool(others) }, { "CanPlay", MprisValue::Bool(others) },
            { "CanPause", MprisValue::Bool(others) }, { "CanGoNext", MprisValue::Bool(others) },
            { "Metadata", Metadata(Id(2), "T2") } });
    };
    using Kind = MpdCommand::Kind;
    // Positions count from zero: with three tracks, 2 is Id(3), while 3 and -1 are out of range.
    // Without a track list only position 0 exists and becomes a plain Play. Stop has no permission
    // of its own and asks for CanControl alone. Volume is refused here, where the properties
    // include no Volume. A null member marks a refusal, after which the method is not looked at.
    const struct {
        bool trackList;
        bool control, others;
        Kind kind;
        int32 position;
        Transport transport;
        status_t status;
        const char* member;
        std::string id;
    } cases[] = {
        { true, true, true, Kind::PlayPosition, 2, Transport::Play, B_OK, "GoTo", Id(3) },
        { true, true, true, Kind::PlayPosition, 3, Transport::Play, B_BAD_INDEX, nullptr, "" },
        { true, true, true, Kind::PlayPosition, -1, Transport::Play, B_BAD_INDEX, nullptr, "" },
        { true, true, true, Kind::RemoveCurrent, 0, Transport::Play, B_OK, "RemoveTrack", Id(2) },
        { false, true, true, Kind::RemoveCurrent, 0, Transport::Play, B_NOT_ALLOWED, nullptr, "" },
        { false, true, true, Kind::PlayPosition, 0, Transport::Play, B_OK, "Play", "" },
        { false, true, true, Kind::PlayPosition, 1, Transport::Play, B_BAD_INDEX, nullptr, "" },
        { true, true, true, Kind::Transport, 0, Transport::Next, B_OK, "Next", "" },
        { true, true, true, Kind::Transport, 0, Transport::Stop, B_OK, "Stop", "" },
        { true, true, false, Kind::Transport, 0, Transport::Next, B_NOT_ALLOWED, nullptr, "" },
        { true, true, false, Kind::Transport, 0, Transport::Pause, B_NOT_ALLOWED, nullptr, "" },
        { true, true, false, Kind::Transport, 0, Transport::Stop, B_OK, "Stop", "" },
        { true, false, true, Kind::Transport, 0, Transport::Stop, B_NOT_ALLOWED, nullptr, "" },
        { true, false, true, Kind::Transport, 0, Transport::Play, B_NOT_ALLOWED, nullptr, "" },
        { true, true, true, Kind::Toggle, 0, Transport::Play, B_OK, "PlayPause", "" },
        { true, false, true, Kind::Toggle, 0, Transport::Play, B_NOT_ALLOWED, nullptr, "" },
        { true, true, true, Kind::Volume, 0, Transport::Play, B_NOT_ALLOWED, nullptr, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Mirrored mirrored(c.trackList ? 3 : 0);
        // The constructor of Mirrored has switched the track list on, so a player without one has
        // to be set back.
        if (!c.trackList)
            mirrored.model.SetTrackList(false);
        mirrored.model.PlayerProperties(caps(c.control, c.others));
        mirrored.model.Rows();
        MpdCommand command;
        command.kind = c.kind;
        command.position = c.position;
        command.transport = c.transport;
        MprisModel::Method method;
        EXPECT_EQ(mirrored.model.Resolve(command, &method), c.status);
        if (c.member != nullptr) {
            EXPECT_STREQ(method.member, c.member);
            EXPECT_EQ(method.id, c.id);
        }
    }
}

TEST(MprisModel, VolumeIsTheFractionAsALevelAndMuteRemembers)
{
    MprisModel model;
    model.PlayerProperties(MprisValue::Dict(
        { { "CanControl", MprisValue::Bool(true) }, { "Volume", MprisValue::Real(0.5) } }));
    // The steps share one model and each starts from the level the last one left: 50 goes up to
    // 55, mute gives 0, a second mute brings back 55, set gives 100, and up stays at 100. No
    // Volume comes back from a player in between, so Resolve() itself has to remember the level.
    const struct {
        player::VolumeChange change;
        int32 set;
        int32 level;
    } steps[] = {
        { player::VolumeChange::Up, 0, 55 },
        { player::VolumeChange::Mute, 0, 0 },
        { player::VolumeChange::Mute, 0, 55 },
        { player::VolumeChange::Set, 100, 100 },
        { player::VolumeChange::Up, 0, 100 },
    };
    for (const auto& step : steps) {
        MpdCommand command;
        command.kind = MpdCommand::Kind::Volume;
        command.volume = step.change;
        command.position = step.set;
        MprisModel::Method method;
        ASSERT_EQ(model.Resolve(command, &method), B_OK);
        EXPECT_TRUE(method.setsVolume);
        EXPECT_EQ(method.level, step.level);
        // MPRIS takes the volume as a fraction, so level 55 is sent as 0.55.
        EXPECT_DOUBLE_EQ(method.volume, step.level / 100.0);
    }
}

TEST(MprisTitle, RowsAreNeverEmpty)
{
    const struct {
        MprisValue metadata;
        const char* title;
        bool provisional;
    } cases[] = {
        { Metadata("/1", "Café", "file:///m/x.flac"), "Café", false },
        { Metadata("/1", "", "file:///m/Caf%C3%A9%20au%20lait.flac"), "Café au lait.flac", true },
        { Metadata("/1", "/m/x.flac", "file:///m/x.flac"), "/m/x.flac", true },
        { Metadata("/1", "   ", "http://radio.example/stream.mp3?token=a%2Fb#x"), "stream.mp3",
            true },
        { Metadata("/1", "", "http://radio.example/"), "http://radio.example/", true },
        { Metadata("/1", "", ""), player::kUntitled, true },
        { MprisValue::Dict({ { "xesam:title", MprisValue::Int(4) },
              { "xesam:url", MprisValue::String("file:///a/b%00c.ogg") } }),
            "bc.ogg", true },
        { MprisValue::Dict({ { "xesam:title", MprisValue::String(std::string(2000, 'x') + "é") } }),
            nullptr, false },
    };
    for (const auto& c : cases) {
        const std::string title = player::MprisTrackTitle(c.metadata);
        if (c.title != nullptr) {
            EXPECT_EQ(title, c.title);
        } else {
            EXPECT_EQ(title.size(), player::kMostTitleBytes);
        }
        EXPECT_EQ(player::MprisTitleIsProvisional(c.metadata), c.provisional) << title;
    }
    // A cut never splits a character.
    const std::string cut = player::MprisTrackTitle(
        MprisValue::Dict({ { "xesam:title", MprisValue::String(std::string(1023, 'x') + "é") } }));
    // The é takes two bytes, which makes 1025 in all. A cut at 1024 would keep half of it, so the
    // whole character goes and 1023 bytes remain.
    EXPECT_EQ(cut, std::string(1023, 'x'));
}

}  // namespace
