/*
 * Checks how the bytes of a playlist file become titles. Line splitting and UTF-8 repair are
 * tested as separate functions against tables, then together by loading a real file from a
 * temporary directory. A failed load must give a reason and leave the caller's list alone.
 */
#include "PlaylistFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using player::ParsePlaylist;
using player::SanitizeUtf8;

namespace {
const std::string kMark = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

// A newline ends a title, so a final one adds no empty entry. One carriage return before it goes
// too: "x\r\r\n" still yields "x\r".
TEST(PlaylistFile, SplitsLinesAndDropsCarriageReturnsAndBlankLines)
{
    const struct {
        std::string text;
        std::vector<std::string> titles;
    } cases[] = {
        { "", {} },
        { "one\ntwo\n", { "one", "two" } },
        { "one\ntwo", { "one", "two" } },
        { "one\r\ntwo\r\n", { "one", "two" } },
        { "\n\n  spaced  \n\r\n", { "  spaced  " } },
        { "a\rb\n", { "a\rb" } },
        { "x\r\r\n", { "x\r" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePlaylist(c.text), c.titles) << testing::PrintToString(c.text);
}

TEST(PlaylistFile, KeepsValidUtf8AndMarksEveryBadByte)
{
    // Literals break after some escapes because a hex escape swallows following hex digits, such
    // as the b after \xFF. The NUL case passes a length, since a plain literal would end at the
    // NUL.
    const struct {
        std::string text;
        std::string clean;
    } cases[] = {
        { "Café Ñandú 日本語 😀", "Café Ñandú 日本語 😀" },
        { "a\xFF"
          "b",
            "a" + kMark + "b" },
        { "end\xC3", "end" + kMark },                           // cut sequence
        { "\xC0\xAF", kMark + kMark },                          // overlong '/'
        { "\xED\xA0\x80", kMark + kMark + kMark },              // surrogate
        { "\xF4\x90\x80\x80", kMark + kMark + kMark + kMark },  // past U+10FFFF
        { "\xE6\x97"
          "x",
            kMark + kMark + "x" },
        { std::string("a\0b", 3), "a" + kMark + "b" },
        { "\x80\x80", kMark + kMark },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SanitizeUtf8(c.text), c.clean) << testing::PrintToString(c.text);
}

TEST(PlaylistFile, LoadsAFileWithLongAndInvalidLines)
{
    testsupport::TempDir dir;
    // Long enough to catch a line buffer of modest fixed size: the title must come back whole.
    const std::string longTitle(200000, 'x');
    testsupport::WriteFile(dir.File("list"), "first\r\n" + longTitle + "\nbad \xFE\n");
    std::vector<std::string> titles;
    std::string reason;
    ASSERT_EQ(player::LoadPlaylistFile(dir.File("list"), &titles, &reason), B_OK);
    EXPECT_EQ(titles, (std::vector<std::string> { "first", longTitle, "bad " + kMark }));
}

TEST(PlaylistFile, ReportsAFileThatCannotBeRead)
{
    testsupport::TempDir dir;
    // The second path is the directory itself, which exists but has no lines to read.
    for (const std::string& path : { dir.File("missing"), dir.Path() }) {
        std::vector<std::string> titles { "untouched" };
        std::string reason;
        EXPECT_NE(player::LoadPlaylistFile(path, &titles, &reason), B_OK) << path;
        EXPECT_FALSE(reason.empty()) << path;
        EXPECT_EQ(titles, std::vector<std::string> { "untouched" });
    }
}
