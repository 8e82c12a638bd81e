/*
 * Drives DemoPlayer with a clock that the tests move by hand, so nothing here sleeps. The player
 * reads the time through the function it was given, and the tests play the part of an event loop:
 * they ask for NextDeadline, move the clock and call TimerExpired. A deadline exists only while
 * the player is playing, has entries and has a nonzero period. Refused indices leave the current
 * entry as it was.
 */
#include "DemoPlayer.h"

#include <gtest/gtest.h>

#include <climits>

using player::DemoPlayer;
using player::Transport;

namespace {

// 20 s, in microseconds.
constexpr bigtime_t kPeriod = 20000000;

struct DemoFixture {
    // Declared before player, so that it already has its value if the clock is read while the
    // player is being built.
    bigtime_t now = 1000;
    // The clock captures this, so a fixture has to stay where it was made; a copy's player would
    // read the original's time.
    DemoPlayer player { { "zero", "one", "two" }, kPeriod, [this] { return now; } };

    std::string Current() const
    {
        std::string title;
        return player.CurrentTitle(&title) == B_OK ? title : "<none>";
    }
};

struct TransportCase {
    const char* name;
    std::vector<Transport> commands;
    const char* current;
    DemoPlayer::State state;
};

}  // namespace

TEST(DemoPlayer, TransportMovesAndWrapsTheCurrentEntry)
{
    using S = DemoPlayer::State;
    // Each case starts playing at "zero". With three entries, three times Next goes 1, 2 and back
    // to 0. Moving while stopped changes the entry but does not start playback.
    const TransportCase cases[] = {
        { "next", { Transport::Next }, "one", S::Playing },
        { "next wraps", { Transport::Next, Transport::Next, Transport::Next }, "zero", S::Playing },
        { "previous wraps", { Transport::Previous }, "two", S::Playing },
        { "pause keeps entry", { Transport::Pause }, "zero", S::Paused },
        { "pause is not a toggle", { Transport::Pause, Transport::Pause }, "zero", S::Paused },
        { "play resumes", { Transport::Pause, Transport::Play }, "zero", S::Playing },
        { "stop keeps entry", { Transport::Next, Transport::Stop }, "one", S::Stopped },
        { "next while stopped", { Transport::Stop, Transport::Next }, "one", S::Stopped },
    };
    for (const TransportCase& c : cases) {
        // A new player for each case, so no state carries over.
        DemoFixture demo;
        for (Transport command : c.commands)
            EXPECT_EQ(demo.player.Command(command), B_OK) << c.name;
        EXPECT_EQ(demo.Current(), c.current) << c.name;
        EXPECT_EQ(demo.player.PlaybackState(), c.state) << c.name;
    }
}

TEST(DemoPlayer, PlayChoosesAnEntryAndRefusesImpossibleIndices)
{
    DemoFixture demo;
    // Stopped first, so that the check for Playing shows that Play itself starts playback.
    demo.player.Command(Transport::Stop);
    EXPECT_EQ(demo.player.Play(2), B_OK);
    EXPECT_EQ(demo.Current(), "two");
    EXPECT_EQ(demo.player.PlaybackState(), DemoPlayer::State::Playing);

    // 3 is the first index past the end; the extremes would expose index arithmetic that
    // overflows.
    for (int32 index : { -1, -2, 3, INT32_MAX, INT32_MIN }) {
        EXPECT_EQ(demo.player.Play(index), B_BAD_INDEX) << index;
        EXPECT_EQ(demo.Current(), "two") << index;
    }
}

TEST(DemoPlayer, TitlesByIndex)
{
    DemoFixture demo;
    int32 count = 0;
    ASSERT_EQ(demo.player.Count(&count), B_OK);
    EXPECT_EQ(count, 3);
    std::string title = "unchanged";
    EXPECT_EQ(demo.player.Title(1, &title), B_OK);
    EXPECT_EQ(title, "one");
    for (int32 index : { -1, -2, 3, INT32_MIN }) {
        // Filled again before each call, to show that a refused one leaves the output alone.
        title = "unchanged";
        EXPECT_EQ(demo.player.Title(index, &title), B_BAD_INDEX) << index;
        EXPECT_EQ(title, "unchanged");
    }
}

TEST(DemoPlayer, RemovingTheCurrentEntryMakesTheNextOneCurrent)
{
    DemoFixture demo;
    // Removing index 1 of three leaves "zero" and "two" with the index still at 1, now "two".
    // Removing that leaves the index past the end, so it goes back to 0.
    demo.player.Play(1);
    ASSERT_EQ(demo.player.RemoveCurrent(), B_OK);
    EXPECT_EQ(demo.Current(), "two");
    ASSERT_EQ(demo.player.RemoveCurrent(), B_OK);  // was the last: back to the first
    EXPECT_EQ(demo.Current(), "zero");
    ASSERT_EQ(demo.player.RemoveCurrent(), B_OK);

    int32 count = -1;
    demo.player.Count(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(demo.Current(), "<none>");
    EXPECT_EQ(demo.player.CurrentIndex(), -1);
    EXPECT_EQ(demo.player.RemoveCurrent(), B_BAD_INDEX);
    // Transport commands on an empty playlist succeed and do nothing, while Play with an index is
    // refused.
    for (Transport command : { Transport::Next, Transport::Previous, Transport::Play })
        EXPECT_EQ(demo.player.Command(command), B_OK);
    EXPECT_EQ(demo.player.Play(0), B_BAD_INDEX);
    EXPECT_EQ(demo.player.NextDeadline(), B_INFINITE_TIMEOUT);
}

TEST(DemoPlayer, AdvancesEveryPeriodWhilePlaying)
{
    DemoFixture demo;
    EXPECT_EQ(demo.player.NextDeadline(), 1000 + kPeriod);

    // One microsecond short of the deadline.
    demo.now += kPeriod - 1;
    demo.player.TimerExpired(demo.now);  // early: nothing moves
    EXPECT_EQ(demo.Current(), "zero");

    for (const char* expected : { "one", "two", "zero" }) {
        // Lands exactly on the deadline, which already counts as expired. The next one is a full
        // period later.
        demo.now = demo.player.NextDeadline();
        demo.player.TimerExpired(demo.now);
        EXPECT_EQ(demo.Current(), expected);
        EXPECT_EQ(demo.player.NextDeadline(), demo.now + kPeriod);
    }
}

TEST(DemoPlayer, AChoiceByHandGetsAFullPeriod)
{
    DemoFixture demo;
    // Half the first period is used up, so a deadline that was not restarted would come only half
    // a period after the choice.
    demo.now += kPeriod / 2;
    demo.player.Play(2);
    EXPECT_EQ(demo.player.NextDeadline(), demo.now + kPeriod);
    demo.player.Command(Transport::Previous);
    EXPECT_EQ(demo.player.NextDeadline(), demo.now + kPeriod);
}

TEST(DemoPlayer, NoAdvanceWhenPausedStoppedOrTurnedOff)
{
    for (Transport command : { Transport::Pause, Transport::Stop }) {
        DemoFixture demo;
        demo.player.Command(command);
        EXPECT_EQ(demo.player.NextDeadline(), B_INFINITE_TIMEOUT);
        // Even a call long past the old deadline must not move a player that is not playing.
        demo.player.TimerExpired(demo.now + 10 * kPeriod);
        EXPECT_EQ(demo.Current(), "zero");
    }
    bigtime_t now = 0;
    // A period of zero turns advancing off although the player has entries.
    DemoPlayer off({ "a", "b" }, 0, [&] { return now; });
    EXPECT_EQ(off.NextDeadline(), B_INFINITE_TIMEOUT);
}

TEST(DemoPlayer, EmptyPlaylistHasNoCurrentEntry)
{
    DemoPlayer empty({}, kPeriod, [] { return bigtime_t(0); });
    std::string title;
    EXPECT_EQ(empty.CurrentTitle(&title), B_BAD_INDEX);
    EXPECT_EQ(empty.NextDeadline(), B_INFINITE_TIMEOUT);
    EXPECT_EQ(empty.Command(Transport::Next), B_OK);
    EXPECT_EQ(empty.RemoveCurrent(), B_BAD_INDEX);
}
