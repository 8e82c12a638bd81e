// The shared-memory rings in one process: frames in order across the wrap,
// a full ring, the doorbell handshake, and every impossible value the
// other process could leave in the shared indices or data.
#include "internal/SharedRing.h"
#include "internal/SharedRegion.h"

#include <Message.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Region {
    Region() : bytes(kit::kRegionBytes / 8 + 1) {}
    char* Base() { return reinterpret_cast<char*>(bytes.data()); }
    kit::RingView Ring() { return kit::RequestRing(Base()); }
    uint64& Index(size_t offset) { return *reinterpret_cast<uint64*>(Ring().control + offset); }
    std::vector<uint64> bytes;  // 8-byte aligned, zeroed
};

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
    EXPECT_EQ(written, int(kit::kRingBytes / frame.size()));
    EXPECT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_WOULD_BLOCK);
    std::vector<char> out;
    ASSERT_EQ(reader.Next(&out), B_OK);
    EXPECT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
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
    struct Case {
        const char* what;
        std::function<void(Region&)> damage;
    } cases[] = {
        { "tail a whole ring ahead",
            [](Region& r) { r.Index(kit::kRingTailOffset) += kit::kRingBytes + 1; } },
        { "tail behind the head", [](Region& r) { r.Index(kit::kRingTailOffset) = ~uint64(0); } },
        { "less than an envelope published",
            [&](Region& r) { r.Index(kit::kRingTailOffset) = 5; } },
        { "frame longer than what is published",
            [&](Region& r) { r.Index(kit::kRingTailOffset) = frame.size() - 1; } },
        { "envelope with unknown flags", [](Region& r) { r.Ring().data[8] = char(0x80); } },
        { "length over the frame limit", [](Region& r) { r.Ring().data[3] = char(0x7f); } },
    };
    for (const Case& c : cases) {
        Region region;
        kit::RingWriter writer(region.Ring());
        kit::RingReader reader(region.Ring());
        bool doorbell = false;
        ASSERT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_OK);
        c.damage(region);
        std::vector<char> out;
        EXPECT_EQ(reader.Next(&out), B_BAD_DATA) << c.what;
    }
}

TEST(SharedRing, AWriterRefusesAnImpossibleHead)
{
    for (uint64 head : { uint64(1), uint64(kit::kRingBytes) * 3, ~uint64(0) }) {
        Region region;
        kit::RingWriter writer(region.Ring());
        region.Index(kit::kRingHeadOffset) = head;
        std::string frame = FrameOf(10, 1);
        bool doorbell = false;
        EXPECT_EQ(writer.Write(frame.data(), frame.size(), &doorbell), B_BAD_DATA) << head;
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
