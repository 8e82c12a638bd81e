// libFuzzer target for the ring writer: the other process owns the head
// index and may write anything there between two frames. The input is a
// list of steps, each the head the peer shows (8 bytes), its sleeping flag
// (1) and the size of the next frame (2). The writer must refuse an
// impossible head, never publish past what the head frees, never write
// outside the ring, and what it publishes must read back as written.
#include "internal/SharedRing.h"
#include "internal/Wire.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The region with all but the reply ring's control block and data
// poisoned, so that a write anywhere else is reported.
char* Region()
{
    alignas(64) static char region[kit::kRegionBytes];
    static bool poisoned = false;
    kit::RingView ring = kit::ReplyRing(region);
    if (!poisoned) {
        ASAN_POISON_MEMORY_REGION(region, size_t(ring.control - region));
        char* controlEnd = ring.control + kit::kRingControlBytes;
        ASAN_POISON_MEMORY_REGION(controlEnd, size_t(ring.data - controlEnd));
        char* dataEnd = ring.data + kit::kRingBytes;
        ASAN_POISON_MEMORY_REGION(dataEnd, size_t(region + sizeof region - dataEnd));
        poisoned = true;
    }
    std::memset(ring.control, 0, kit::kRingControlBytes);
    std::memset(ring.data, 0, kit::kRingBytes);
    return region;
}

uint64 Load(const char* control, size_t offset)
{
    uint64 value = 0;
    std::memcpy(&value, control + offset, 8);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* region = Region();
    kit::SetRingKey(kit::ReplyRing(region).control, 0x5eed5eed5eed5eedull);
    const kit::RingView ring = kit::ReplyRing(region);
    kit::RingWriter writer(ring);
    uint64 tail = 0;
    std::vector<char> frame;
    std::vector<char> back;
    for (size_t at = 0; at + 11 <= size; at += 11) {
        uint64 head = 0;
        std::memcpy(&head, data + at, 8);
        // Mostly heads near the tail, where the interesting cases are.
        if ((head >> 63) == 0)
            head = tail - std::min<uint64>(tail, head % (2 * kit::kRingBytes));
        std::memcpy(ring.control + kit::kRingHeadOffset, &head, 8);
        const uint32 sleeping = data[at + 8] & 1;
        std::memcpy(ring.control + kit::kRingSleepingOffset, &sleeping, 4);
        const size_t frameSize
            = kit::kFrameHeaderSize + (size_t(data[at + 9]) | size_t(data[at + 10]) << 8) % 20000;
        frame.assign(frameSize, char(at));
        kit::PutU32(frame.data(), uint32(frameSize - 4));
        kit::PutU32(frame.data() + 4, uint32(at));
        kit::PutU32(frame.data() + 8, kit::kFrameWantsReply);

        bool doorbell = false;
        const status_t status = writer.Write(frame.data(), frame.size(), &doorbell);
        const bool impossible = head > tail || tail - head > kit::kRingBytes
            || (head & (kit::kRingSlotAlign - 1)) != 0;
        if (impossible != (status == B_BAD_DATA))
            std::abort();
        if (status != B_OK)
            continue;
        const uint64 newTail = Load(ring.control, kit::kRingTailOffset);
        if (newTail <= tail || newTail - head > kit::kRingBytes || doorbell != (sleeping != 0))
            std::abort();
        // A reader that has consumed up to this frame takes it back whole.
        kit::RingReader reader(ring, tail);
        if (reader.Next(&back) != B_OK || back != frame)
            std::abort();
        tail = newTail;
    }
    return 0;
}
