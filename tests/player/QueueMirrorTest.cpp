/*
 * Checks how a local copy of MPD's queue is kept and read. ApplyQueueChanges edits a title list in
 * place from a new length and the changed positions, SongTitle picks the text for one song, and
 * QueueMirror answers from the list last published. The mirror refuses its queries until the first
 * Publish and again after Disconnect.
 */
#include "QueueMirror.h"

#include <gtest/gtest.h>

using player::ApplyQueueChanges;
using player::ChangedEntry;
using player::QueueMirror;
using player::SongTitle;
using player::TitleList;

// A position inside the list replaces, one exactly at its end appends, and one further on is
// dropped; what lies beyond the length is cut off. For "move", c goes to 0 and a to 2 while b
// stays, giving c, b, a.
TEST(QueueMirror, AppliesChangesTheWayPlchangesReportsThem)
{
    const struct {
        const char* name;
        TitleList before;
        // Merely an upper bound: a length of 1000000 with one new entry grows the list by one, so
        // a wrong length cannot make it allocate.
        unsigned length;
        std::vector<ChangedEntry> changed;
        TitleList after;
    } cases[] = {
        { "full load", {}, 3, { { 0, "a" }, { 1, "b" }, { 2, "c" } }, { "a", "b", "c" } },
        { "append", { "a", "b" }, 3, { { 2, "c" } }, { "a", "b", "c" } },
        { "delete the last", { "a", "b", "c" }, 2, {}, { "a", "b" } },
        { "delete the first", { "a", "b", "c" }, 2, { { 0, "b" }, { 1, "c" } }, { "b", "c" } },
        { "move", { "a", "b", "c" }, 3, { { 0, "c" }, { 2, "a" } }, { "c", "b", "a" } },
        { "clear", { "a", "b" }, 0, {}, {} },
        { "stale position past the end", { "a" }, 1, { { 5, "x" } }, { "a" } },
        { "length beyond the entries sent", { "a", "b" }, 1000000, { { 2, "c" } },
            { "a", "b", "c" } },
        { "a gap ends the growth", { "a" }, 5, { { 3, "d" }, { 1, "b" } }, { "a", "b" } },
        { "one song claimed at the far end", {}, 200000000, { { 199999999, "z" } }, {} },
        { "a repeated position", {}, 2, { { 0, "a" }, { 0, "b" }, { 1, "c" } }, { "b", "c" } },
    };
    for (const auto& c : cases) {
        TitleList titles = c.before;
        ApplyQueueChanges(&titles, c.length, c.changed);
        EXPECT_EQ(titles, c.after) << c.name;
    }
}

TEST(QueueMirror, HoldsNoMoreThanTheCapWhateverTheLengthSays)
{
    // Starts one below the cap, so the first change fills the last place and the second has to be
    // dropped.
    TitleList titles(player::kMaxQueueEntries - 1);
    ApplyQueueChanges(&titles, UINT32_MAX,
        { { player::kMaxQueueEntries - 1, "last" }, { player::kMaxQueueEntries, "over" } });
    ASSERT_EQ(titles.size(), player::kMaxQueueEntries);
    EXPECT_EQ(titles.back(), "last");
}

// An empty tag counts as none. The file name is what follows the last slash; for "odd/" nothing
// follows, so the whole address is kept.
TEST(QueueMirror, TitleIsTheTagElseTheFileName)
{
    const struct {
        const char* tag;
        const char* uri;
        const char* title;
    } cases[] = {
        { "Song", "a/b.flac", "Song" },
        { nullptr, "a/b/04-untitled.flac", "04-untitled.flac" },
        { "", "top.flac", "top.flac" },
        { nullptr, "top.flac", "top.flac" },
        { nullptr, "http://radio.example/stream", "stream" },
        { nullptr, "odd/", "odd/" },
        { nullptr, nullptr, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SongTitle(c.tag, c.uri), c.title) << (c.uri ? c.uri : "(null)");
}

// B_NO_INIT means there is no queue to ask, B_BAD_INDEX that there is one but not that entry.
TEST(QueueMirror, AnswersFromThePublishedQueueAndNothingWhileDisconnected)
{
    QueueMirror mirror;
    int32 count = -1;
    std::string title;
    EXPECT_EQ(mirror.Count(&count), B_NO_INIT);
    EXPECT_EQ(mirror.Title(0, &title), B_NO_INIT);
    EXPECT_EQ(mirror.CurrentTitle(&title), B_NO_INIT);

    mirror.Publish(std::make_shared<TitleList>(TitleList { "a", "b" }), 1);
    EXPECT_EQ(mirror.Count(&count), B_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(mirror.CurrentTitle(&title), B_OK);
    EXPECT_EQ(title, "b");
    // Two songs have positions 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(mirror.Title(2, &title), B_BAD_INDEX);
    EXPECT_EQ(mirror.Title(-1, &title), B_BAD_INDEX);

    mirror.Publish(std::make_shared<TitleList>(TitleList { "a" }), 4);  // current past the end
    // A current position of 4 in a list of one is stored as no current song, and the queue itself
    // stays available.
    EXPECT_EQ(mirror.CurrentIndex(), -1);
    EXPECT_EQ(mirror.CurrentTitle(&title), B_BAD_INDEX);

    mirror.Disconnect();
    EXPECT_FALSE(mirror.Connected());
    EXPECT_EQ(mirror.Count(&count), B_NO_INIT);
}
