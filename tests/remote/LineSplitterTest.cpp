/*
 * Checks how LineSplitter turns a series of reads into lines without their newlines, under the
 * length limit given to its constructor. Split feeds the reads one by one to the same splitter, so
 * what it carries from one Feed to the next decides the result. Each table row starts with a new
 * splitter, while the Reset test reuses one on purpose.
 */
#include "LineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using remote::LineSplitter;

namespace {

struct SplitCase {
    const char* what;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
};

std::vector<std::string> Split(LineSplitter& splitter, const std::vector<std::string>& reads)
{
    std::vector<std::string> lines;
    for (const std::string& read : reads)
        splitter.Feed(read, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

}  // namespace

TEST(LineSplitter, JoinsPartialLinesAndDropsOverlongOnes)
{
    // Exactly 16 characters still make a line; the added "y" makes 17 and loses the whole line.
    const std::string limit(16, 'x');
    const SplitCase cases[] = {
        { "one read, two lines", { "a\nb\n" }, { "a", "b" } },
        { "line across reads", { "ab", "c", "d\ne" }, { "abcd" } },
        { "newline alone", { "ab", "\n" }, { "ab" } },
        { "empty lines kept", { "\n\n" }, { "", "" } },
        { "line at the limit", { limit + "\n" }, { limit } },
        { "overlong line dropped to its newline", { limit + "y\nok\n" }, { "ok" } },
        { "overlong across reads", { limit, "yyyy", "yy\nok\n" }, { "ok" } },
        { "overlong without end keeps nothing", { limit + "yyyy", "yyyy" }, {} },
        { "unfinished line waits", { "abc" }, {} },
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.what);
        LineSplitter splitter(16);
        EXPECT_EQ(Split(splitter, c.reads), c.lines);
        // Holds even after 24 characters without a newline.
        EXPECT_LE(splitter.Pending(), 16u);
    }
}

TEST(LineSplitter, ResetForgetsAPartialLine)
{
    LineSplitter splitter(16);
    EXPECT_EQ(Split(splitter, { "half a li" }), std::vector<std::string> {});
    // Without this the next line would come out as "half a liwhole".
    splitter.Reset();
    EXPECT_EQ(Split(splitter, { "whole\n" }), std::vector<std::string> { "whole" });

    // Reset also ends the skipping of an overlong line.
    EXPECT_EQ(Split(splitter, { std::string(40, 'x') }), std::vector<std::string> {});
    // Without this "next" would count as the tail of the overlong line and be dropped with it.
    splitter.Reset();
    EXPECT_EQ(Split(splitter, { "next\n" }), std::vector<std::string> { "next" });
}
