/*
 * Checks how a string is copied into a buffer of fixed size when it may not fit. Each table row
 * pairs a text and a buffer size with the expected result, and one test runs them all.
 */
#include <FrontEndDefs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct CutCase {
    const char* name;
    std::string text;
    size_t size;
    std::string expected;
};

// size counts the terminating zero, so at most size - 1 bytes of text fit. With size 5 the four
// bytes a F0 9F 98 would fit, but they end inside a character, so the expected text is a alone.
const CutCase kCutCases[] = {
    { "fits", "short", 8, "short" },
    { "fills the buffer exactly", "seven77", 8, "seven77" },
    { "one byte too long", "eight888", 8, "eight88" },
    { "two-byte character across the end", "a\xc3\xa9", 3, "a" },
    { "two-byte character just fits", "a\xc3\xa9", 4, "a\xc3\xa9" },
    { "three-byte character across the end", "ab\xe2\x82\xac", 4, "ab" },
    { "four-byte character, first byte kept", "a\xf0\x9f\x98\x80z", 3, "a" },
    { "four-byte character, three bytes kept", "a\xf0\x9f\x98\x80z", 5, "a" },
    { "four-byte character whole before the cut", "a\xf0\x9f\x98\x80z", 6, "a\xf0\x9f\x98\x80" },
    { "not UTF-8: a run of continuation bytes is cut as bytes", "\x80\x80\x80\x80\x80\x80", 4,
        "\x80\x80\x80" },
    { "room for the zero only", "abc", 1, "" },
};

TEST(CopyCut, CutsAtCharacterBoundariesAndNeverPastTheBuffer)
{
    for (const CutCase& c : kCutCases) {
        SCOPED_TRACE(c.name);
        char buffer[32];
        // No case text contains '#', so a changed byte from c.size on shows a write there.
        std::memset(buffer, '#', sizeof buffer);
        const size_t stored = frontend::CopyCut(buffer, c.size, c.text.c_str());
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(stored, c.expected.size());
        for (size_t i = c.size; i < sizeof buffer; i++)
            ASSERT_EQ(buffer[i], '#') << "byte " << i << " written past a buffer of " << c.size;
    }
}

}  // namespace
