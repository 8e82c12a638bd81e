/*
 * Runs DecodeLircLine over a table of single lines without their newline, some well formed and the
 * rest mostly one small defect away from it. A good line must give its button name and its repeat
 * count, and a bad one must give no value at all.
 */
#include "LircDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using remote::DecodeLircLine;
using remote::RemoteKey;

namespace {

struct LineCase {
    std::string line;
    // When false, name and repeat are only filler and are not compared.
    bool valid;
    std::string name;
    uint32 repeat;
};

}  // namespace

TEST(LircDecoder, SplitsWellFormedLinesAndRefusesTheRest)
{
    // The count is hexadecimal, at least two digits long and limited to 32 bits: ffffffff passes
    // and 100000000 does not. The row with an embedded NUL gives its length because a plain C
    // string would end there and look valid; the 30 characters are 28 visible ones, the written
    // NUL and the literal's own terminator.
    const LineCase cases[] = {
        { "0000000000000001 00 KEY_UP myremote", true, "KEY_UP", 0 },
        { "00000000000000ff 01 KEY_DOWN myremote", true, "KEY_DOWN", 1 },
        { "0000000000000001 0a KEY_OK r", true, "KEY_OK", 10 },  // hexadecimal count
        { "0000000000000001 0A KEY_OK r", true, "KEY_OK", 10 },
        { "ABCDEFabcdef0123 1f0 KEY_BACK r", true, "KEY_BACK", 0x1f0 },
        { "0000000000000001 ffffffff KEY_UP r", true, "KEY_UP", 0xffffffff },
        { "0000000000000001 100000000 KEY_UP r", false, "", 0 },  // count wider than lircd writes
        { "", false, "", 0 },
        { "0000000000000001", false, "", 0 },
        { "0000000000000001 00", false, "", 0 },
        { "0000000000000001 00 KEY_UP", false, "", 0 },  // no remote name
        { "0000000000000001 00 KEY_UP ", false, "", 0 },
        { "0000000000000001 00 KEY_UP r extra", false, "", 0 },
        { "000000000000001 00 KEY_UP r", false, "", 0 },  // 15-digit code
        { "00000000000000011 00 KEY_UP r", false, "", 0 },
        { "000000000000000g 00 KEY_UP r", false, "", 0 },
        { "0000000000000001 0 KEY_UP r", false, "", 0 },  // one-digit count
        { "0000000000000001 0x KEY_UP r", false, "", 0 },
        { "0000000000000001 -1 KEY_UP r", false, "", 0 },
        { "0000000000000001  00 KEY_UP r", false, "", 0 },  // double space
        { "0000000000000001 00  r", false, "", 0 },
        { "0000000000000001 00 KEY_UP r\r", false, "", 0 },
        { "0000000000000001 00 KEY\tUP r", false, "", 0 },
        { std::string("0000000000000001 00 KEY_UP r\0", 30), false, "", 0 },
        { "BEGIN", false, "", 0 },
        { "SIGHUP", false, "", 0 },
    };
    for (const LineCase& c : cases) {
        // The quotes make trailing spaces and empty lines visible in a failure message.
        SCOPED_TRACE("line: \"" + c.line + "\"");
        const auto button = DecodeLircLine(c.line);
        // Must come before the fields are read, since button may be dereferenced only when it
        // holds a value.
        ASSERT_EQ(button.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(button->name, c.name);
            EXPECT_EQ(button->repeat, c.repeat);
        }
    }
}
