/*
 * Feeds byte sequences with made-up times to a TerminalDecoder and compares the names of the
 * resulting inputs with the expected ones. No test sleeps: the time is an argument to Feed and
 * Expire, so the wait that tells a lone Escape from the start of a sequence can be tested exactly.
 * The table test runs each case through Decode with a new decoder, while the last test drives
 * Deadline and Expire directly.
 */
#include "TerminalDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using remote::RemoteKey;
using remote::TerminalDecoder;
using remote::TerminalInput;

namespace {

struct Read {
    bigtime_t atMs;
    std::string bytes;
};

struct TerminalCase {
    std::vector<Read> reads;
    std::vector<std::string> expected;  // a key's or a player command's name, or "quit"
};

// The kind decides which field is read: command for a player command, key for the rest once Quit
// is ruled out.
std::string Name(const TerminalInput& input)
{
    if (input.kind == TerminalInput::Kind::Quit)
        return "quit";
    if (input.kind == TerminalInput::Kind::Player)
        return remote::CommandName(input.command);
    return std::string(remote::KeyName(input.key));
}

std::string Printable(const std::vector<Read>& reads)
{
    std::string text;
    for (const Read& read : reads) {
        text += "@" + std::to_string(read.atMs) + "ms:";
        // unsigned char keeps bytes from 0x80 up positive, so they take the hex branch with two
        // digits. An up arrow at time 0 prints as "@0ms:\x1b[A".
        for (unsigned char c : read.bytes) {
            if (c < 0x20 || c >= 0x7f) {
                char hex[8];
                snprintf(hex, sizeof hex, "\\x%02x", c);
                text += hex;
            } else {
                text += char(c);
            }
        }
        text += " ";
    }
    return text;
}

// Feeds the reads, then lets any waiting Escape settle.
std::vector<std::string> Decode(const std::vector<Read>& reads)
{
    TerminalDecoder decoder;
    std::vector<std::string> names;
    bigtime_t last = 0;
    for (const Read& read : reads) {
        // Cases give milliseconds, the decoder takes microseconds: a read at 60 becomes 60000.
        last = read.atMs * 1000;
        // Expire is not called between reads, so Feed itself must settle an Escape whose time has
        // run out: with "\x1b" at 0 and "[A" at 60 ms, it gives the cancel and then ignores the
        // two plain characters.
        for (const TerminalInput& input : decoder.Feed(read.bytes.data(), read.bytes.size(), last))
            names.push_back(Name(input));
    }
    for (const TerminalInput& input : decoder.Expire(last + 1000000))
        names.push_back(Name(input));
    // Holds for unfinished sequences as well: after "\x1b[" and the last Expire, the decoder must
    // not be waiting for anything.
    EXPECT_FALSE(decoder.Deadline().has_value());
    return names;
}

}  // namespace

TEST(TerminalDecoder, DecodesKeysAndSequences)
{
    // A line feed right after a carriage return belongs to it, even in a later read, so "\r\r\n\n"
    // gives three ok's: the first return, the return with its line feed, and the last line feed.
    // In new rows, split the literal when a hex digit follows an escape, since "\x1bc" would be
    // read as one longer hex number.
    const TerminalCase cases[] = {
        { { { 0, "\x1b[A" } }, { "up" } },
        { { { 0, "\x1b[B" } }, { "down" } },
        { { { 0, "\x1bOA\x1bOB" } }, { "up", "down" } },
        { { { 0, "\x1b[1;5A\x1b[1;2B" } }, { "up", "down" } },  // with modifiers
        { { { 0, "\x1b[C\x1b[D\x1b[5~\x1bOP" } }, {} },         // other keys
        { { { 0, "kjkKJ" } }, { "up", "down", "up" } },
        { { { 0, "\r" } }, { "ok" } },
        { { { 0, "\n" } }, { "ok" } },
        { { { 0, "\r\n" } }, { "ok" } },
        { { { 0, "\r" }, { 5, "\n" } }, { "ok" } },
        { { { 0, "\r\r\n\n" } }, { "ok", "ok", "ok" } },
        { { { 0, "\x7f\x08" } }, { "cancel", "cancel" } },
        { { { 0, "q" } }, { "quit" } },
        { { { 0, "\x03" } }, { "quit" } },
        { { { 0, "\x04" } }, { "quit" } },
        { { { 0, "abc\x1b[Axyz" } }, { "up" } },
        { { { 0, "\x1b" } }, { "cancel" } },            // lone Escape, after the delay
        { { { 0, "\x1b" }, { 10, "[A" } }, { "up" } },  // sequence split across reads
        { { { 0, "\x1b[" }, { 10, "A" } }, { "up" } },
        { { { 0, "\x1b" }, { 60, "[A" } }, { "cancel" } },  // too late to be an arrow
        { { { 0, "\x1b\x1b" } }, { "cancel", "cancel" } },
        { { { 0, "\x1b\x1b[A" } }, { "cancel", "up" } },
        { { { 0, "\x1b" }, { 60, "\x1b" } }, { "cancel", "cancel" } },
        { { { 0, "\x1bx" } }, {} },  // Alt-x
        { { { 0, "\x1bk" } }, {} },
        { { { 0, "\x1b[" } }, {} },          // unfinished, dropped
        { { { 0, "\x1b[\r" } }, { "ok" } },  // a control byte ends it
        { { { 0, "\x1b[\x1b[A" } }, { "up" } },
        { { { 0, "\x1b[" + std::string(20, '1') + "A" } }, {} },  // overlong sequence dropped
        { { { 0, "\x1b[Aj\x1bk\r" } }, { "up", "down", "ok" } },
        { { { 0, " ><+-s" } }, { "toggle", "next", "prev", "volume-up", "volume-down", "stop" } },
        { { { 0, "S=_,." } }, {} },
        { { { 0, "\x1b[1;2 " } }, {} },  // a space inside a sequence is a parameter byte
        { { { 0, "\x1b " } }, {} },      // Alt-space
        { { { 0, "\x1b[A+\x1b" } }, { "up", "volume-up", "cancel" } },
    };
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(Printable(c.reads));
        EXPECT_EQ(Decode(c.reads), c.expected);
    }
}

// Compares against kLoneEscapeDelay rather than a number; the rows with reads 10 and 60 ms apart
// are what hold the delay between those two. One microsecond before the deadline nothing comes, at
// the deadline exactly one Cancel does, and a later Expire must not repeat it.
TEST(TerminalDecoder, ALoneEscapeWaitsFiftyMilliseconds)
{
    TerminalDecoder decoder;
    EXPECT_FALSE(decoder.Deadline().has_value());
    EXPECT_TRUE(decoder.Feed("\x1b", 1, 1000).empty());
    ASSERT_TRUE(decoder.Deadline().has_value());
    EXPECT_EQ(*decoder.Deadline(), 1000 + TerminalDecoder::kLoneEscapeDelay);
    EXPECT_TRUE(decoder.Expire(1000 + TerminalDecoder::kLoneEscapeDelay - 1).empty());
    const std::vector<TerminalInput> settled
        = decoder.Expire(1000 + TerminalDecoder::kLoneEscapeDelay);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0].key, RemoteKey::Cancel);
    EXPECT_FALSE(decoder.Deadline().has_value());
    EXPECT_TRUE(decoder.Expire(10000000).empty());
}
