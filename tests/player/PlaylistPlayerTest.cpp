// The playlist file's player as the file goes, comes back, and comes back
// as something that cannot be read: what it answers and what it says.
#include "PlaylistPlayer.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using player::PlaylistPlayer;

// Runs on a clock held in a local variable, so no real time passes and each check of the file
// happens exactly where the test asks for it.
TEST(PlaylistPlayer, TheFileGoneIsTheSourceAwayUntilItComesBack)
{
    testsupport::TempDir dir;
    const std::string path = dir.File("list");
    testsupport::WriteFile(path, "one\ntwo\n");
    bigtime_t now = 0;
    std::vector<std::string> said;
    PlaylistPlayer player(
        path, { "one", "two" }, 0, [&] { return now; },
        [&](const std::string& line) { said.push_back(line); });
    std::string line;
    std::string title;
    int32 count = 0;
    // Jumps to the moment the player asked to be woken at and wakes it, which makes one check of
    // the file.
    auto tick = [&] {
        now = player.NextDeadline();
        player.TimerExpired(now);
    };

    ASSERT_EQ(player.Play(1), B_OK);
    tick();
    EXPECT_FALSE(player.SourceAway(&line)) << "a file that stays is left alone";
    ASSERT_EQ(player.CurrentTitle(&title), B_OK);
    EXPECT_EQ(title, "two");

    ASSERT_EQ(unlink(path.c_str()), 0);
    tick();
    ASSERT_TRUE(player.SourceAway(&line));
    EXPECT_EQ(line, "The playlist file " + path + " is gone");
    // While the source is away, counting and commands are refused, so the old titles cannot be
    // used by mistake.
    EXPECT_EQ(player.Count(&count), B_NO_INIT);
    EXPECT_EQ(player.Command(player::Transport::Next), B_NO_INIT);
    // A further check with nothing changed; the final count of lines shows that it said nothing.
    tick();

    // The path exists again but is no regular file. That is a state of its own, with its own
    // wording, and still counts as away.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    tick();
    tick();
    ASSERT_TRUE(player.SourceAway(&line));
    EXPECT_EQ(line, "The playlist file " + path + " cannot be read");

    // The FIFO goes first so that the name can be a regular file again.
    ASSERT_EQ(unlink(path.c_str()), 0);
    testsupport::WriteFile(path, "three\n");
    tick();
    EXPECT_FALSE(player.SourceAway(&line));
    ASSERT_EQ(player.Count(&count), B_OK);
    // The new content replaces the old list entirely, and the current title, which was the second
    // of two, is now the one there is.
    EXPECT_EQ(count, 1);
    ASSERT_EQ(player.CurrentTitle(&title), B_OK);
    EXPECT_EQ(title, "three");

    // Once per change, none for the checks in between.
    ASSERT_EQ(said.size(), 3u);
    EXPECT_TRUE(said[0].starts_with("playlist " + path + " is gone (")) << said[0];
    EXPECT_TRUE(said[1].starts_with("cannot read playlist " + path + ": it is a FIFO")) << said[1];
    EXPECT_EQ(said[2], "playlist " + path + " is back with 1 title");
}
