// libFuzzer target for the ring reader: the input is what the other
// process left in shared memory. Bytes 0-7 are where this side's private
// head stands, 8-15 the published tail, the rest the ring's data from the
// head on (wrapping round its end). Whatever they hold, reading must not
// crash or read outside the ring, and every frame it hands out must be a
// whole frame with a valid envelope.
#include "internal/MessageCodec.h"
#include "internal/SharedRing.h"
#include "internal/Wire.h"

#include <Message.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 16)
        return 0;
    uint64 head = 0;
    uint64 tail = 0;
    std::memcpy(&head, data, 8);
    std::memcpy(&tail, data + 8, 8);
    // Keep the head somewhere reachable, the tail wherever the input says.
    head %= 4 * kit::kRingBytes;
    static std::vector<uint64> region(kit::kRegionBytes / 8 + 1);
    std::memset(region.data(), 0, region.size() * 8);
    kit::RingView ring = kit::RequestRing(reinterpret_cast<char*>(region.data()));
    std::memcpy(ring.control + kit::kRingTailOffset, &tail, 8);
    size_t bytes = std::min(size - 16, kit::kRingBytes);
    for (size_t i = 0; i < bytes; i++)
        ring.data[(head + i) & (kit::kRingBytes - 1)] = char(data[16 + i]);

    kit::RingReader reader(ring, head);
    std::vector<char> frame;
    for (int i = 0; i < 64 && reader.Next(&frame) == B_OK; i++) {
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
