// The shared-memory rings in one process: frames in order across the wrap,
// a full ring, the doorbell handshake, stamps that an earlier lap cannot
// fake, and every impossible value the other process could leave in the
// shared indices, stamps or data.
#include "internal/SharedRing.h"
#include "internal/SharedRegion.h"

#include "TestSupport.h"

#include <Message.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Region {
    Region() : bytes(kit::kRegionBytes / 8 + 1)
    {
        kit::SetRingKey(Ring().control, 0x9e3779b97f4a7c15);
    }
    char* Base() { return reinterpret_cast<char*>(bytes.data()); }
    kit::RingView Ring() { return kit::RequestRing(Base()); }
    uint64& Index(size_t offset) { return *reinterpret_cast<uint64*>(Ring().control + offset); }
    // The first slot: its stamp, and the frame after it.
    uint64& FirstStamp() { return *reinterpret_cast<uint64*>(Ring().data); }
    char* Frame(size_t at) { return Ring().data + kit::kRingStampBytes + at; }
    std::vector<uint64> bytes;  // 8-byte aligned, zeroed
};

// What a frame of that size takes in the ring, stamp and padding included.
size_t SlotOf(size_t frameSize)
{
    return (kit::kRingStampBytes + frameSize + 63) / 64 * 64;
}

std::string FrameOf(size_t padding, uint32 serial)
{
    BMessage message(B_GET_PROPERTY);
    message.AddString("pad", std::string(padding, char('a' + padding % 26)));
    std::string frame;
    EXPECT_EQ(kit::AppendFrame(frame, message, serial, kit::kFrameWantsReply), B_OK);
    return frame;
}

}  // namespace

TEST(SharedRing, FramesArriveWholeAndInOrderAcrossTheWrap)
{
    Region region;
    kit::RingWriter writer(region.Ring());
    kit::RingReader reader(region.Ring());
    std::vector<char> out;
    // Sizes that do not divide the ring, so frames straddle its end.
    for (uint32 serial = 1; serial <= 400; serial++) {
        std::string frame = FrameOf(size_t(serial * 37 % (kit::kRingBytes / 5)), serial);
        bool doorbell = true;
        ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK) << serial;
        EXPECT_FALSE(doorbell);
        ASSERT_EQ(reader.Next(&out), B_OK) << serial;
        ASSERT_EQ(std::string(out.begin(), out.end()), frame) << serial;
        EXPECT_TRUE(writer.Drained());
    }
    EXPECT_EQ(reader.Next(&out), B_WOULD_BLOCK);
}

// The consumer looks as often as it can, so it meets frames taken by their
// stamp before their tail shows; under the thread sanitizer this also shows
// that the stamp orders a frame's bytes.
TEST(SharedRing, AConsumerOnAnotherThreadSeesWholeFrames)
{
    testsupport::Watchdog watchdog(60s, "frames between two threads");
    Region region;
    kit::RingWriter writer(region.Ring());
    kit::RingReader reader(region.Ring());
    std::vector<std::string> frames;
    for (size_t padding = 0; padding < 300; padding += 7)
        frames.push_back(FrameOf(padding, 0));
    constexpr uint32 kCount = 20000;
    auto frameFor = [&](uint32 serial) {
        std::string frame = frames[serial % frames.size()];
        kit::PutU32(frame.data() + 4, serial);
        return frame;
    };
    std::thread producer([&] {
        for (uint32 serial = 1; serial <= kCount; serial++) {
            std::string frame = frameFor(serial);
            bool doorbell = false;
            status_t status;
            while ((status = writer.Write(frame.data(), frame.size(), &doorbell)) == B_WOULD_BLOCK)
                std::this_thread::yield();
            if (status != B_OK)
                return;
        }
    });
    std::vector<char> out;
    for (uint32 serial = 1; serial <= kCount; serial++) {
        status_t status;
        for (uint32 turn = 1; (status = reader.Next(&out)) == B_WOULD_BLOCK; turn++) {
            if (turn % 64 == 0)
                std::this_thread::yield();
        }
        if (status != B_OK || std::string(out.begin(), out.end()) != frameFor(serial)) {
            ADD_FAILURE() << "frame " << serial << ": " << status;
            break;
        }
    }
    producer.join();
}

TEST(SharedRing, AFrameThatDoesNotFitIsRefusedUntilThereIsRoom)
{
    Region region;
    kit::RingWriter writer(region.Ring());
    kit::RingReader reader(region.Ring());
    std::string frame = FrameOf(kit::kRingBytes / 3, 1);
    bool doorbell = false;
    int written = 0;
    while (writer.Write(frame.data(), frame.size(), &doorbell) == B_OK)
        written++;
    EXPECT_EQ(written, int(kit::kRingBytes / SlotOf(frame.size())));
    EXPECT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_WOULD_BLOCK);
    std::vector<char> out;
    ASSERT_EQ(reader.Next(&out), B_OK);
    EXPECT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
}

// The ring does not look into a frame's body, so an envelope and filler
// make a frame of any size.
TEST(SharedRing, TheLargestFrameFillsTheWholeRing)
{
    const size_t largest = kit::kRingBytes - kit::kRingStampBytes;
    for (size_t size : { largest, largest + 1 }) {
        Region region;
        kit::RingWriter writer(region.Ring());
        kit::RingReader reader(region.Ring());
        std::string frame(size, 'f');
        kit::PutU32(frame.data(), uint32(size - 4));
        kit::PutU32(frame.data() + 4, 1);
        kit::PutU32(frame.data() + 8, kit::kFrameWantsReply);
        bool doorbell = false;
        std::vector<char> out;
        if (size > largest) {
            EXPECT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_WOULD_BLOCK);
            continue;
        }
        ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
        ASSERT_EQ(reader.Next(&out), B_OK);
        EXPECT_EQ(std::string(out.begin(), out.end()), frame);
        EXPECT_TRUE(writer.Drained());
    }
}

TEST(SharedRing, ASleepingConsumerAsksForADoorbell)
{
    Region region;
    kit::RingWriter writer(region.Ring());
    kit::RingReader reader(region.Ring());
    std::string frame = FrameOf(10, 1);
    bool doorbell = false;
    reader.SetSleeping(true);
    ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
    EXPECT_TRUE(doorbell);
    EXPECT_TRUE(reader.HasData());
    reader.SetSleeping(false);
    ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
    EXPECT_FALSE(doorbell);
}

TEST(SharedRing, ImpossibleSharedValuesAreRefused)
{
    std::string frame = FrameOf(100, 1);
    const uint64 slot = SlotOf(frame.size());
    // Without its stamp a slot sends the reader to the tail.
    auto unstamped = [](Region& r) { r.FirstStamp() ^= 1u << 8; };
    struct Case {
        const char* what;
        std::function<void(Region&)> damage;
    } cases[] = {
        { "wrong stamp behind a published tail", unstamped },
        { "tail a whole ring ahead",
            [&](Region& r) {
                unstamped(r);
                r.Index(kit::kRingTailOffset) = kit::kRingBytes + 64;
            } },
        { "tail behind the head",
            [&](Region& r) {
                unstamped(r);
                r.Index(kit::kRingTailOffset) = ~uint64(63);
            } },
        { "tail off a slot boundary",
            [&](Region& r) {
                unstamped(r);
                r.Index(kit::kRingTailOffset) = slot - 1;
            } },
        { "envelope with unknown flags", [](Region& r) { r.Frame(8)[0] = char(0x80); } },
        { "length over the frame limit", [](Region& r) { r.Frame(3)[0] = char(0x7f); } },
        { "length shorter than an envelope", [](Region& r) { kit::PutU32(r.Frame(0), 4); } },
        { "slot longer than the ring",
            [](Region& r) { kit::PutU32(r.Frame(0), uint32(kit::kRingBytes - 8)); } },
    };
    for (const Case& c : cases) {
        Region region;
        kit::RingWriter writer(region.Ring());
        kit::RingReader reader(region.Ring());
        bool doorbell = false;
        ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
        ASSERT_EQ(region.Index(kit::kRingTailOffset), slot);
        c.damage(region);
        std::vector<char> out;
        EXPECT_EQ(reader.Next(&out), B_BAD_DATA) << c.what;
    }
}

// Slots of one size that divides the ring: after a lap, the reader's head
// is back on the first slot, which still holds that frame and its stamp.
TEST(SharedRing, AFrameFromAnEarlierLapIsNotTakenForANewOne)
{
    Region region;
    kit::RingWriter writer(region.Ring());
    kit::RingReader reader(region.Ring());
    std::string frame = FrameOf(170, 1);
    ASSERT_EQ(SlotOf(frame.size()), 256u);
    bool doorbell = false;
    std::vector<char> out;
    for (size_t at = 0; at < kit::kRingBytes; at += SlotOf(frame.size())) {
        ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
        ASSERT_EQ(reader.Next(&out), B_OK);
    }
    ASSERT_EQ(std::memcmp(region.Frame(0), frame.data(), frame.size()), 0);
    EXPECT_FALSE(reader.Ready());
    EXPECT_FALSE(reader.HasData());
    EXPECT_EQ(reader.Next(&out), B_WOULD_BLOCK);
    // Published again, the same slot is taken.
    ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
    EXPECT_TRUE(reader.Ready());
    EXPECT_EQ(reader.Next(&out), B_OK);
    EXPECT_FALSE(reader.Ready());
}

// A frame is taken by its stamp; the tail store after it can still be on
// its way, so the consumer may see the tail where that frame began. That
// is nothing new, not an impossible tail; one further back is impossible.
TEST(SharedRing, ATailThatHasNotCaughtUpWithATakenFrameIsNotAnError)
{
    Region region;
    kit::RingWriter writer(region.Ring());
    kit::RingReader reader(region.Ring());
    std::string frame = FrameOf(10, 1);
    const uint64 slot = SlotOf(frame.size());
    bool doorbell = false;
    std::vector<char> out;
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
        ASSERT_EQ(reader.Next(&out), B_OK);
    }
    region.Index(kit::kRingTailOffset) = slot;
    EXPECT_FALSE(reader.HasData());
    EXPECT_EQ(reader.Next(&out), B_WOULD_BLOCK);
    region.Index(kit::kRingTailOffset) = 0;
    EXPECT_EQ(reader.Next(&out), B_BAD_DATA);
}

// An old frame body can hold any 8 bytes at a slot boundary; only the key
// keeps them from reading as the stamp a reader without it would expect.
TEST(SharedRing, StampsDependOnTheKey)
{
    Region region;
    kit::RingWriter writer(region.Ring());
    std::string frame = FrameOf(10, 1);
    bool doorbell = false;
    ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
    kit::RingView otherKey = region.Ring();
    otherKey.key ^= uint64(1) << 40;
    kit::RingReader reader(otherKey);
    EXPECT_FALSE(reader.Ready());
    std::vector<char> out;
    EXPECT_EQ(reader.Next(&out), B_BAD_DATA);
}

TEST(SharedRing, AWriterRefusesAnImpossibleHead)
{
    std::string frame = FrameOf(10, 1);
    const uint64 tail = (kit::kRingBytes / SlotOf(frame.size()) + 3) * SlotOf(frame.size());
    struct Case {
        const char* what;
        uint64 head;
    } cases[] = {
        { "ahead of the tail", tail + 64 },
        { "more than a ring behind", tail - kit::kRingBytes - 64 },
        { "off a slot boundary", tail - 1 },
        { "all ones", ~uint64(0) },
    };
    for (const Case& c : cases) {
        Region region;
        kit::RingWriter writer(region.Ring());
        kit::RingReader reader(region.Ring());
        bool doorbell = false;
        std::vector<char> out;
        while (region.Index(kit::kRingTailOffset) < tail) {
            ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
            ASSERT_EQ(reader.Next(&out), B_OK);
        }
        ASSERT_EQ(region.Index(kit::kRingTailOffset), tail);
        region.Index(kit::kRingHeadOffset) = c.head;
        EXPECT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_BAD_DATA) << c.what;
    }
}

TEST(SharedRing, AWriterTellsWhetherItsLastFrameWasTaken)
{
    Region region;
    kit::RingWriter writer(region.Ring());
    kit::RingReader reader(region.Ring());
    std::string frame = FrameOf(10, 1);
    bool doorbell = false;
    std::vector<char> out;
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
        EXPECT_FALSE(writer.LastFrameTaken()) << round;
        ASSERT_EQ(reader.Next(&out), B_OK);
        EXPECT_TRUE(writer.LastFrameTaken()) << round;
    }
}

TEST(SharedRing, EveryRingOfEveryRegionHasItsOwnKey)
{
    int fds[2] = { -1, -1 };
    std::unique_ptr<kit::SharedRegion> first = kit::SharedRegion::Create(&fds[0]);
    std::unique_ptr<kit::SharedRegion> second = kit::SharedRegion::Create(&fds[1]);
    ASSERT_TRUE(first && second);
    close(fds[0]);
    close(fds[1]);
    std::set<uint64> keys;
    for (kit::SharedRegion* region : { first.get(), second.get() }) {
        keys.insert(kit::RequestRing(region->Base()).key);
        keys.insert(kit::ReplyRing(region->Base()).key);
    }
    EXPECT_EQ(keys.size(), 4u);
}
