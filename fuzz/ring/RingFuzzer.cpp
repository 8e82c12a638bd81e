// libFuzzer target for the ring reader: the input is what the other
// process left in shared memory. Bytes 0-7 are where this side's private
// head stands, 8-15 the published tail, 16-23 the ring's key, the rest the
// ring's data from the head on (wrapping round its end). Whatever they
// hold, reading must not crash or read outside the ring, and every frame
// it hands out must be a whole frame with a valid envelope.
#include "internal/MessageCodec.h"
#include "internal/SharedRing.h"
#include "internal/Wire.h"

#include <Message.h>

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The region with all but the request ring's control block and data
// poisoned, so that a read anywhere else is reported.
char* Region()
{
    alignas(64) static char region[kit::kRegionBytes];
    static bool poisoned = false;
    kit::RingView ring = kit::RequestRing(region);
    if (!poisoned) {
        char* controlEnd = ring.control + kit::kRingControlBytes;
        char* dataEnd = ring.data + kit::kRingBytes;
        ASAN_POISON_MEMORY_REGION(controlEnd, size_t(ring.data - controlEnd));
        ASAN_POISON_MEMORY_REGION(dataEnd, size_t(region + sizeof region - dataEnd));
        poisoned = true;
    }
    std::memset(ring.control, 0, kit::kRingControlBytes);
    std::memset(ring.data, 0, kit::kRingBytes);
    return region;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 24)
        return 0;
    uint64 head = 0;
    uint64 tail = 0;
    uint64 key = 0;
    std::memcpy(&head, data, 8);
    std::memcpy(&tail, data + 8, 8);
    std::memcpy(&key, data + 16, 8);
    // Keep the head somewhere reachable and on a slot boundary, as this
    // side's own index always is; the rest wherever the input says.
    head = (head % (4 * kit::kRingBytes)) & ~uint64(kit::kRingSlotAlign - 1);
    char* region = Region();
    kit::SetRingKey(kit::RequestRing(region).control, key);
    kit::RingView ring = kit::RequestRing(region);
    std::memcpy(ring.control + kit::kRingTailOffset, &tail, 8);
    size_t bytes = std::min(size - 24, kit::kRingBytes);
    for (size_t i = 0; i < bytes; i++)
        ring.data[(head + i) & (kit::kRingBytes - 1)] = char(data[24 + i]);

    kit::RingReader reader(ring, head);
    std::vector<char> frame;
    for (int i = 0; i < 64; i++) {
        // A stamped slot is something to take or refuse, never nothing.
        bool ready = reader.Ready();
        status_t status = reader.Next(&frame);
        if (ready && status == B_WOULD_BLOCK)
            std::abort();
        if (status != B_OK)
            break;
        kit::FrameHeader header;
        if (frame.size() < kit::kFrameHeaderSize
            || kit::DecodeFrameHeader(frame.data(), &header) != B_OK
            || 4 + size_t(header.length) != frame.size())
            std::abort();
        if (kit::IsControlFrame(header.flags))
            continue;
        BMessage message;
        kit::DecodeFrameMessage(frame.data() + kit::kFrameHeaderSize,
            frame.size() - kit::kFrameHeaderSize, header.flags, &message);
    }
    return 0;
}
