// The request table in-process: requests built by hand, including shapes
// no front end sends, answered against the in-memory player.
#include "RequestTable.h"
#include "DemoPlayer.h"

#include <QuorvantProtocol.h>

#include <Message.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>

using namespace quorvant;
using player::AnswerRequest;
using player::DemoPlayer;

namespace {

// Three entries with valid indices 0 to 2. The time source returns 0 on each call, so no time
// passes for the player during a test.
DemoPlayer MakePlayer()
{
    return DemoPlayer({ "zero", "one", "two" }, 0, [] { return bigtime_t(0); });
}

// Starts each answer from an empty reply, so checks on emptiness or the number of fields see this
// answer alone. The request is taken by value, which lets callers pass a temporary.
BMessage Answer(BMessage request, DemoPlayer& player)
{
    BMessage reply;
    AnswerRequest(request, player, &reply);
    return reply;
}

// Specifiers form a stack that is resolved from the last one added, so the entry goes on first and
// the playlist that contains it last. Without an index the entry specifier takes the direct form,
// meaning the entries as a whole, as counting needs.
BMessage PlaylistRequest(uint32 what, std::optional<int32> index)
{
    BMessage request(what);
    if (index)
        request.AddSpecifier(kPropertyEntry, *index);
    else
        request.AddSpecifier(kPropertyEntry);
    request.AddSpecifier(kPropertyPlaylist);
    return request;
}

BMessage PlayerRequest(uint32 what)
{
    BMessage request(what);
    request.AddSpecifier(kPropertyPlayer);
    return request;
}

}  // namespace

TEST(RequestTable, AnswersTheFrontEndsRequests)
{
    DemoPlayer player = MakePlayer();
    int32 result = 0;
    ASSERT_EQ(Answer(PlaylistRequest(B_COUNT_PROPERTIES, std::nullopt), player)
                  .FindInt32(kFieldResult, &result),
        B_OK);
    EXPECT_EQ(result, 3);

    std::string title;
    ASSERT_EQ(Answer(PlaylistRequest(B_GET_PROPERTY, 1), player).FindString(kFieldTitle, &title),
        B_OK);
    EXPECT_EQ(title, "one");

    BMessage done = Answer(PlaylistRequest(B_EXECUTE_PROPERTY, 2), player);
    EXPECT_EQ(done.what, B_REPLY);
    EXPECT_TRUE(done.IsEmpty());
    ASSERT_EQ(Answer(PlaylistRequest(B_GET_PROPERTY, kCurrentEntryIndex), player)
                  .FindString(kFieldTitle, &title),
        B_OK);
    EXPECT_EQ(title, "two");

    // The rows run in order on one player, each starting where the last left off. Entry 2 is
    // current from the request above, so next wraps from 2 to 0 and previous wraps back from 0 to
    // 2. Pause, play and stop change the state but keep the entry.
    const struct {
        uint32 what;
        int32 current;
        DemoPlayer::State state;
    } transport[] = {
        { kTransportNext, 0, DemoPlayer::State::Playing },
        { kTransportPrevious, 2, DemoPlayer::State::Playing },
        { kTransportPause, 2, DemoPlayer::State::Paused },
        { kTransportPlay, 2, DemoPlayer::State::Playing },
        { kTransportStop, 2, DemoPlayer::State::Stopped },
    };
    for (const auto& step : transport) {
        BMessage reply = Answer(PlayerRequest(step.what), player);
        EXPECT_EQ(reply.what, B_REPLY) << step.what;
        EXPECT_TRUE(reply.IsEmpty()) << step.what;
        EXPECT_EQ(player.CurrentIndex(), step.current) << step.what;
        EXPECT_EQ(player.PlaybackState(), step.state) << step.what;
    }

    EXPECT_TRUE(Answer(PlaylistRequest(B_DELETE_PROPERTY, kCurrentEntryIndex), player).IsEmpty());
    // Asks the player itself rather than sending another request, so the removal is confirmed
    // apart from the reply: 3 entries become 2.
    player.Count(&result);
    EXPECT_EQ(result, 2);
}

TEST(RequestTable, RefusesWhatItCannotResolveAndChangesNothing)
{
    using Build = std::function<BMessage()>;
    // Takes the specifiers in the order they are added, innermost first, with {} for one without
    // an index. It returns a closure that holds its own copies, because the list passed in is gone
    // by the time the case loop builds the request.
    auto withSpecifiers
        = [](uint32 what, std::vector<std::pair<const char*, std::optional<int32>>> steps) {
              return [=] {
                  BMessage request(what);
                  for (const auto& [property, index] : steps) {
                      if (index)
                          request.AddSpecifier(property, *index);
                      else
                          request.AddSpecifier(property);
                  }
                  return request;
              };
          };
    // Puts a handmade specifier where the entry would be, inside a proper playlist specifier. This
    // allows shapes that the AddSpecifier overloads for a property cannot produce.
    auto withRawSpecifier = [](uint32 what, BMessage specifier) {
        return [=] {
            BMessage request(what);
            request.AddSpecifier(&specifier);
            request.AddSpecifier(kPropertyPlaylist);
            return request;
        };
    };
    // Each of these three specifiers has a single defect: no index, no property, or a form the
    // table does not take. The last carries both property and index, so only its form can be the
    // cause of the refusal.
    BMessage noIndex(B_INDEX_SPECIFIER);
    noIndex.AddString("property", kPropertyEntry);
    BMessage noProperty(B_INDEX_SPECIFIER);
    noProperty.AddInt32("index", 0);
    BMessage oddForm(7);
    oddForm.AddString("property", kPropertyEntry);
    oddForm.AddInt32("index", 0);

    constexpr uint32 kNotUnderstood = B_MESSAGE_NOT_UNDERSTOOD;
    // The rows fall into two groups. Where the specifiers or the command do not fit together, the
    // reply is "not understood". In the last three the request resolves but cannot be carried out,
    // so it is an ordinary reply with B_BAD_INDEX: index 3 is one past the end of three entries,
    // -1 cannot be played, and entry 0 exists but only the current entry can be removed.
    const struct {
        const char* name;
        Build build;
        status_t error;
        uint32 what;  // not understood, or understood and not carried out
    } cases[] = {
        { "no specifiers", [] { return BMessage(B_GET_PROPERTY); }, B_BAD_VALUE, kNotUnderstood },
        { "unknown command", withSpecifiers(FourCC("WHAT"), { { kPropertyPlayer, {} } }),
            B_BAD_VALUE, kNotUnderstood },
        { "unknown property",
            withSpecifiers(B_GET_PROPERTY, { { kPropertyEntry, 0 }, { "Library", {} } }),
            B_NAME_NOT_FOUND, kNotUnderstood },
        { "entry without playlist", withSpecifiers(B_GET_PROPERTY, { { kPropertyEntry, 0 } }),
            B_BAD_VALUE, kNotUnderstood },
        { "playlist inside entry",
            withSpecifiers(B_GET_PROPERTY, { { kPropertyPlaylist, {} }, { kPropertyEntry, 0 } }),
            B_BAD_VALUE, kNotUnderstood },
        { "too deep",
            withSpecifiers(B_GET_PROPERTY,
                { { kPropertyEntry, 0 }, { kPropertyPlaylist, {} }, { kPropertyPlayer, {} } }),
            B_BAD_VALUE, kNotUnderstood },
        { "count by index",
            withSpecifiers(B_COUNT_PROPERTIES,
                { { kPropertyEntry, 0 }, { kPropertyPlaylist, {} } }),
            B_BAD_VALUE, kNotUnderstood },
        { "get every entry",
            withSpecifiers(B_GET_PROPERTY, { { kPropertyEntry, {} }, { kPropertyPlaylist, {} } }),
            B_BAD_VALUE, kNotUnderstood },
        { "playlist by index",
            withSpecifiers(B_GET_PROPERTY, { { kPropertyEntry, 0 }, { kPropertyPlaylist, 0 } }),
            B_BAD_VALUE, kNotUnderstood },
        { "transport on playlist", withSpecifiers(kTransportNext, { { kPropertyPlaylist, {} } }),
            B_BAD_VALUE, kNotUnderstood },
        { "player by index", withSpecifiers(kTransportStop, { { kPropertyPlayer, 1 } }),
            B_BAD_VALUE, kNotUnderstood },
        { "index specifier without index", withRawSpecifier(B_GET_PROPERTY, noIndex), B_BAD_VALUE,
            kNotUnderstood },
        { "specifier without property", withRawSpecifier(B_GET_PROPERTY, noProperty), B_BAD_VALUE,
            kNotUnderstood },
        { "unknown specifier form", withRawSpecifier(B_GET_PROPERTY, oddForm), B_BAD_VALUE,
            kNotUnderstood },
        { "title out of range",
            withSpecifiers(B_GET_PROPERTY, { { kPropertyEntry, 3 }, { kPropertyPlaylist, {} } }),
            B_BAD_INDEX, B_REPLY },
        { "play out of range",
            withSpecifiers(B_EXECUTE_PROPERTY,
                { { kPropertyEntry, -1 }, { kPropertyPlaylist, {} } }),
            B_BAD_INDEX, B_REPLY },
        { "remove by index",
            withSpecifiers(B_DELETE_PROPERTY, { { kPropertyEntry, 0 }, { kPropertyPlaylist, {} } }),
            B_BAD_INDEX, B_REPLY },
    };
    for (const auto& c : cases) {
        DemoPlayer player = MakePlayer();
        // A new player for each case, paused on entry 1, so that a request which wrongly took
        // effect would leave a trace: next would move to 2, stop would change the state, and a
        // removal would lower the count.
        player.Play(1);
        player.Command(player::Transport::Pause);
        const BMessage reply = Answer(c.build(), player);
        EXPECT_EQ(reply.what, c.what) << c.name;
        // Preset to B_OK, which no case expects, so a reply without an error also fails the
        // comparison below.
        int32 error = B_OK;
        EXPECT_EQ(reply.FindInt32(kFieldError, &error), B_OK) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_FALSE(reply.HasField(kFieldResult)) << c.name;
        EXPECT_FALSE(reply.HasField(kFieldTitle)) << c.name;
        // The error must be the only field, which also rules out any leftover that the two checks
        // above do not name.
        EXPECT_EQ(reply.CountNames(), 1) << c.name;
        int32 count = 0;
        player.Count(&count);
        EXPECT_EQ(count, 3) << c.name;
        EXPECT_EQ(player.CurrentIndex(), 1) << c.name;
        EXPECT_EQ(player.PlaybackState(), DemoPlayer::State::Paused) << c.name;
    }
}

TEST(RequestTable, ARefusedCurrentTitleHasNoTitle)
{
    // With no entries there is no current title to give. The request itself is well formed, so the
    // answer is a reply with B_BAD_INDEX and not "not understood".
    DemoPlayer empty({}, 0, [] { return bigtime_t(0); });
    const BMessage reply = Answer(PlaylistRequest(B_GET_PROPERTY, kCurrentEntryIndex), empty);
    EXPECT_EQ(reply.what, B_REPLY);
    EXPECT_FALSE(reply.HasField(kFieldTitle));
    int32 error = B_OK;
    EXPECT_EQ(reply.FindInt32(kFieldError, &error), B_OK);
    EXPECT_EQ(error, B_BAD_INDEX);
}

// Whatever a peer sends, the answer is either a proper reply or a refusal
// with only "error", and the playlist never grows.
TEST(RequestTable, ArbitraryRequestsGetAWellFormedAnswer)
{
    // The fixed seed makes a failing round repeatable. The standard defines this generator's
    // output exactly, and choices are drawn with a plain remainder because the library's
    // distributions may differ between implementations.
    std::mt19937 random(20261222);
    const uint32 whats[] = { B_COUNT_PROPERTIES, B_GET_PROPERTY, B_EXECUTE_PROPERTY,
        B_DELETE_PROPERTY, B_SET_PROPERTY, 800, 801, 802, 803, 804, 805, 806, 0 };
    // The null entry stands for a specifier with no property field at all, which is a different
    // shape from one with an empty name.
    const char* properties[]
        = { kPropertyEntry, kPropertyPlaylist, kPropertyPlayer, "", "entry", nullptr };
    const int32 forms[] = { B_DIRECT_SPECIFIER, B_INDEX_SPECIFIER, B_NO_SPECIFIER, 9 };
    // Covers the three valid places, their neighbours on both sides and the extremes of the type.
    const int32 indices[] = { -3, -2, -1, 0, 1, 2, 3, INT32_MIN, INT32_MAX };
    auto pick = [&](const auto& choices) { return choices[random() % std::size(choices)]; };

    // One player serves all the rounds, so changes made by requests that succeed carry over. That
    // is why the count is held to at most 3 below and not to exactly 3.
    DemoPlayer player = MakePlayer();
    for (int round = 0; round < 5000; round++) {
        BMessage request(pick(whats));
        // Gives 0 to 3 specifiers: none at all, the one or two that proper requests use, and one
        // too many.
        const int depth = int(random() % 4);
        for (int i = 0; i < depth; i++) {
            BMessage specifier(pick(forms));
            if (const char* property = pick(properties))
                specifier.AddString("property", property);
            // Three specifiers in four get an index whatever their form, so index specifiers may
            // lack one and direct specifiers may carry one they have no use for.
            if (random() % 4 != 0)
                specifier.AddInt32("index", pick(indices));
            request.AddSpecifier(&specifier);
        }
        const BMessage reply = Answer(request, player);
        // Stops at the first badly formed answer; the round number, together with the fixed seed,
        // leads back to the request.
        ASSERT_TRUE(reply.what == B_REPLY || reply.what == B_MESSAGE_NOT_UNDERSTOOD) << round;
        if (reply.HasField(kFieldError)) {
            EXPECT_EQ(reply.CountNames(), 1) << round;
        }
        int32 count = 0;
        player.Count(&count);
        ASSERT_LE(count, 3) << round;
    }
}

namespace {

// A player whose source is away: everything but the away line fails as an
// unreachable player does, so an answer that reaches the backend shows.
class AwayPlayer final : public player::PlayerBackend {
public:
    status_t Count(int32*) const override { return B_NO_INIT; }
    status_t Title(int32, std::string*) const override { return B_NO_INIT; }
    status_t CurrentTitle(std::string*) const override { return B_NO_INIT; }
    status_t Play(int32) override { return B_NO_INIT; }
    status_t RemoveCurrent() override { return B_NO_INIT; }
    status_t Command(player::Transport) override { return B_NO_INIT; }
    bool SourceAway(std::string* line) const override
    {
        *line = "MPD at localhost:6600 is not reachable";
        return true;
    }
};

}  // namespace

TEST(RequestTable, AnAwaySourceShowsItsLineAsTheTitleOverAnEmptyPlaylist)
{
    AwayPlayer player;
    // The same reply object is used for all the requests in this test, so it also shows that
    // fields from one answer do not stay behind in the next.
    BMessage reply;
    BMessage countRequest = PlaylistRequest(B_COUNT_PROPERTIES, std::nullopt);
    AnswerRequest(countRequest, player, &reply);
    // Starts at -1 so that the expected 0 can only have come from the reply.
    int32 count = -1;
    ASSERT_EQ(reply.FindInt32(kFieldResult, &count), B_OK);
    EXPECT_EQ(count, 0);

    BMessage titleRequest = PlaylistRequest(B_GET_PROPERTY, kCurrentEntryIndex);
    AnswerRequest(titleRequest, player, &reply);
    std::string title;
    ASSERT_EQ(reply.FindString(kFieldTitle, &title), B_OK);
    EXPECT_EQ(title, "MPD at localhost:6600 is not reachable");

    // The first row shows that the table does not pass on the backend's answer: Title would give
    // B_NO_INIT, yet B_BAD_INDEX is expected, as for any index into an empty playlist. The other
    // rows expect the backend's own B_NO_INIT to come through unchanged.
    const struct {
        BMessage request;
        status_t error;
    } refused[] = {
        { PlaylistRequest(B_GET_PROPERTY, 0), B_BAD_INDEX },
        { PlaylistRequest(B_EXECUTE_PROPERTY, 0), B_NO_INIT },
        { PlaylistRequest(B_DELETE_PROPERTY, kCurrentEntryIndex), B_NO_INIT },
        { PlayerRequest(kTransportNext), B_NO_INIT },
    };
    for (const auto& c : refused) {
        BMessage request = c.request;
        AnswerRequest(request, player, &reply);
        int32 error = B_OK;
        EXPECT_EQ(reply.FindInt32(kFieldError, &error), B_OK) << c.request.what;
        EXPECT_EQ(error, c.error) << c.request.what;
        // On the first row the reply still held the title from the request before, so this fails
        // if old fields are not cleared.
        EXPECT_FALSE(reply.HasField(kFieldTitle)) << c.request.what;
    }
}

TEST(RequestTable, ToggleFollowsThePlaybackState)
{
    DemoPlayer player = MakePlayer();
    const struct {
        uint32 before;  // a transport command to start from
        DemoPlayer::State after;
    } cases[] = {
        { kTransportPlay, DemoPlayer::State::Paused },
        { kTransportPause, DemoPlayer::State::Playing },
        { kTransportStop, DemoPlayer::State::Playing },
    };
    // One player runs through all the rows, and the command sent first puts it into the row's
    // starting state, so the rows do not depend on their order. A stopped player toggles to
    // playing, just as a paused one does.
    for (const auto& c : cases) {
        Answer(PlayerRequest(c.before), player);
        BMessage reply = Answer(PlayerRequest(kTransportToggle), player);
        EXPECT_EQ(reply.what, B_REPLY) << c.before;
        EXPECT_TRUE(reply.IsEmpty()) << c.before;
        EXPECT_EQ(player.PlaybackState(), c.after) << c.before;
    }
}

// A backend that has only what every backend must have: the toggle and the
// volume are refused as something it cannot do, with nothing in the reply
// but the error.
TEST(RequestTable, ABackendWithoutToggleOrVolumeRefusesThem)
{
    struct Minimal final : player::PlayerBackend {
        status_t Count(int32* count) const override { return *count = 0, B_OK; }
        status_t Title(int32, std::string*) const override { return B_BAD_INDEX; }
        status_t CurrentTitle(std::string*) const override { return B_BAD_INDEX; }
        status_t Play(int32) override { return B_BAD_INDEX; }
        status_t RemoveCurrent() override { return B_BAD_INDEX; }
        // Succeeds on purpose: if the toggle were turned into a plain transport command, it would
        // be answered as done and the expected refusal would be missing.
        status_t Command(player::Transport) override { return B_OK; }
    } backend;
    // Setting the volume needs a level in the request. With a valid one supplied, the refusal can
    // only be about what the backend is able to do.
    BMessage set = PlayerRequest(kVolumeSet);
    set.AddInt32(kFieldVolume, 10);
    for (BMessage request : { PlayerRequest(kTransportToggle), PlayerRequest(kVolumeUp),
             PlayerRequest(kVolumeDown), PlayerRequest(kVolumeMute), set }) {
        const uint32 what = request.what;
        BMessage reply;
        AnswerRequest(request, backend, &reply);
        int32 error = B_OK;
        EXPECT_EQ(reply.what, B_REPLY) << what;
        EXPECT_EQ(reply.FindInt32(kFieldError, &error), B_OK) << what;
        EXPECT_EQ(error, B_NOT_ALLOWED) << what;
        EXPECT_EQ(reply.CountNames(), 1) << what;
    }
}
