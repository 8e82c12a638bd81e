/*
 * Checks the text of a playlist row without opening a window: FormatLine turns a zero-based index
 * and a title into the displayed line, and the constructor stores a shortened copy of the title.
 * Both cut by bytes but keep UTF-8 characters whole, so the two-byte kE is used to put a character
 * across the limit.
 */
#include <PlaylistEntry.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; i++)
        text += piece;
    return text;
}

const std::string kE = "\xc3\xa9";  // é, two bytes

struct LineCase {
    uint32 index;
    std::string title;
    std::string expected;
};

TEST(PlaylistEntry, LineIsTheNumberInThreePlacesThenTheTitle)
{
    // The number shown is index + 1, padded to at least three places but never cut. With "  1: "
    // taking 5 of the 99 bytes, 94 are left for the title.
    const LineCase cases[] = {
        { 0, "First", "  1: First" },
        { 9, "x", " 10: x" },
        { 998, "y", "999: y" },
        { 999, "Song", "1000: Song" },
        { 123455, "z", "123456: z" },
        { 0, "", "  1: " },
        // The line buffer holds 99 bytes of text.
        { 0, std::string(99, 'a'), "  1: " + std::string(94, 'a') },
        // "  1: a" and 46 é are 98 bytes; the next é would straddle the end.
        { 0, "a" + Repeat(kE, 49), "  1: a" + Repeat(kE, 46) },
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.expected);
        char line[frontend::kRowLineSize];
        TPlaylistEntry::FormatLine(line, c.index, c.title.c_str());
        EXPECT_EQ(std::string(line), c.expected);
    }
}

TEST(PlaylistEntry, TitleIsCutToNinetyNineBytesAtACharacterBoundary)
{
    const struct {
        std::string title;
        std::string stored;
    } cases[] = {
        { "Plain", "Plain" },
        { std::string(99, 'x'), std::string(99, 'x') },
        { std::string(150, 'x'), std::string(99, 'x') },
        { Repeat(kE, 60), Repeat(kE, 49) },
    };
    for (const auto& c : cases) {
        TPlaylistEntry entry(c.title.c_str(), 7);
        EXPECT_EQ(std::string(entry.Title()), c.stored);
        EXPECT_EQ(entry.Index(), 7u);
    }
}

}  // namespace
