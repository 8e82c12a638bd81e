// The frame reader both ends of a connection use, fed by hand: frames cut
// anywhere, several at once, bad envelopes, and the reply check.
#include "internal/FrameReader.h"

#include <Message.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Builds framed messages by hand, pushes their bytes through a reader in chosen piece sizes and
// checks what comes out. FrameOf makes the bytes, Feed moves them through Space and Commit, and
// TitleOf decodes a frame that Next returned. The tests decode a frame first and call Consume
// afterwards, which moves the reader on to the next one. Each test owns its reader, so no state
// passes between them.
std::string FrameOf(const char* title, uint32 serial, uint32 flags)
{
    BMessage message(B_REPLY);
    message.AddString("title", title);
    std::string frame;
    EXPECT_EQ(kit::AppendFrame(frame, message, serial, flags), B_OK);
    return frame;
}

// Copies bytes into the reader in pieces of at most `piece` bytes.
void Feed(kit::FrameReader& reader, const std::string& bytes, size_t piece)
{
    // Each round copies the smallest of the reader's room, the piece size and what is left. The
    // loop needs Space to give at least one byte, since a count of zero would make no progress.
    for (size_t done = 0; done < bytes.size();) {
        size_t room = 0;
        char* at = reader.Space(&room);
        size_t count = std::min({ room, piece, bytes.size() - done });
        std::memcpy(at, bytes.data() + done, count);
        reader.Commit(count);
        done += count;
    }
}

// The string belongs to the local message, so it is copied into the result before the message goes
// away. A frame without a title gives an empty string.
std::string TitleOf(const kit::Frame& frame)
{
    BMessage message;
    EXPECT_EQ(kit::DecodeFrameMessage(frame.body, frame.size, frame.header.flags, &message), B_OK);
    const char* title = nullptr;
    message.FindString("title", &title);
    return title != nullptr ? title : "";
}

}  // namespace

TEST(FrameReader, AFrameCutAnywhereIsWholeOnlyAtItsLastByte)
{
    std::string frame = FrameOf("split", 7, kit::kFrameIsReply);
    kit::FrameReader reader;
    kit::Frame out;
    // Stops one byte short of the end, so each prefix, even one that lacks just the last byte,
    // must answer B_WOULD_BLOCK.
    for (size_t i = 0; i + 1 < frame.size(); i++) {
        Feed(reader, frame.substr(i, 1), 1);
        ASSERT_EQ(reader.Next(&out), B_WOULD_BLOCK) << "after " << i + 1 << " bytes";
    }
    Feed(reader, frame.substr(frame.size() - 1), 1);
    ASSERT_EQ(reader.Next(&out), B_OK);
    EXPECT_EQ(out.header.serial, 7u);
    EXPECT_EQ(TitleOf(out), "split");
    reader.Consume();
    EXPECT_TRUE(reader.Empty());
}

TEST(FrameReader, JoinedFramesComeOutInOrderWithTheRestKept)
{
    std::string first = FrameOf("one", 1, 0), second = FrameOf("two", 2, kit::kFrameWantsReply),
                third = FrameOf("three", 3, 0);
    kit::FrameReader reader;
    // The piece size of 1 MiB exceeds the input, so just the reader's room splits it. Five bytes
    // of the third frame, its length field and one byte of the serial, stay behind the two whole
    // ones.
    Feed(reader, first + second + third.substr(0, 5), 1 << 20);
    kit::Frame out;
    for (const char* expected : { "one", "two" }) {
        ASSERT_EQ(reader.Next(&out), B_OK);
        EXPECT_EQ(TitleOf(out), expected);
        reader.Consume();
    }
    EXPECT_EQ(reader.Next(&out), B_WOULD_BLOCK);
    // The kept five bytes must join up with the rest, which now arrives three bytes at a time.
    Feed(reader, third.substr(5), 3);
    ASSERT_EQ(reader.Next(&out), B_OK);
    EXPECT_EQ(out.header.serial, 3u);
    EXPECT_EQ(TitleOf(out), "three");
}

TEST(FrameReader, ALargeFrameGetsRoomForAllOfItInOneRead)
{
    BMessage big(B_REPLY);
    big.AddString("title", std::string(200000, 'x'));
    std::string frame;
    ASSERT_EQ(kit::AppendFrame(frame, big, 1, 0), B_OK);
    kit::FrameReader reader;
    // A hundred bytes cover the 12-byte envelope, so the reader knows the full length. Next is not
    // called before Space, so the room must follow from the committed bytes alone.
    Feed(reader, frame.substr(0, 100), 100);
    size_t room = 0;
    reader.Space(&room);
    EXPECT_GE(room, frame.size() - 100);
    Feed(reader, frame.substr(100), 1 << 20);
    kit::Frame out;
    EXPECT_EQ(reader.Next(&out), B_OK);
}

TEST(FrameReader, BadEnvelopesAreReportedAndNeverGrowTheBuffer)
{
    // Envelope fields are written in the order length, serial, flags. The length counts the
    // serial, the flags and the body, so 8 means an empty body, 4 is too short, and 12 gives a
    // doorbell frame a four-byte body.
    auto u32 = [](uint32 value) {
        std::string bytes(4, '\0');
        kit::PutU32(bytes.data(), value);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        status_t expected;
    } cases[] = {
        { "length over the limit", u32((1u << 20) + 1) + u32(1) + u32(0), B_MESSAGE_TOO_LARGE },
        { "length below the envelope", u32(4) + u32(1) + u32(0), B_BAD_DATA },
        { "unknown flag", u32(8) + u32(1) + u32(1u << 9), B_BAD_DATA },
        { "control frame with a body", u32(12) + u32(1) + u32(kit::kFrameDoorbell) + u32(0),
            B_BAD_DATA },
        { "two control flags", u32(8) + u32(1) + u32(kit::kFrameDoorbell | kit::kFrameRingAck),
            B_BAD_DATA },
    };
    for (const Case& c : cases) {
        kit::FrameReader reader;
        Feed(reader, c.bytes, 64);
        kit::Frame out;
        EXPECT_EQ(reader.Next(&out), c.expected) << c.what;
        // Asked again after the error, Space must still offer an ordinary read's worth, whatever
        // length the bad envelope claimed.
        size_t room = 0;
        reader.Space(&room);
        EXPECT_LE(room, 2 * kit::kFrameReadChunk) << c.what;
    }
}

TEST(FrameReader, OnlyAReplyWithTheRequestsSerialMatches)
{
    struct Case {
        uint32 serial;
        uint32 flags;
        status_t expected;
    } cases[] = {
        { 41, kit::kFrameIsReply, B_OK },
        { 40, kit::kFrameIsReply, B_BAD_REPLY },
        { 42, kit::kFrameIsReply, B_BAD_REPLY },
        { 41, 0, B_BAD_REPLY },
        { 41, kit::kFrameWantsReply, B_BAD_REPLY },
    };
    // A match needs both the reply flag and the exact serial: 40 and 42 fail beside 41, and 41
    // fails without the flag.
    for (const Case& c : cases) {
        kit::FrameHeader header;
        header.length = 8;
        header.serial = c.serial;
        header.flags = c.flags;
        EXPECT_EQ(kit::MatchReply(header, 41), c.expected) << c.serial << " " << c.flags;
    }
}
