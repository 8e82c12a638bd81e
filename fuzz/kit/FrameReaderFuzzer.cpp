// libFuzzer target for frame reassembly: the input is a byte stream cut
// into reads of sizes it chooses itself (a length byte before each chunk).
// However the stream is cut, the reader must hand out exactly the frames a
// reading of the whole stream at once finds, then the same error or wait.
#include "internal/FrameReader.h"
#include "internal/Wire.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Parsed {
    std::vector<std::pair<size_t, size_t>> frames;  // offset, size in the stream
    status_t end = B_WOULD_BLOCK;
};

Parsed ParseWhole(const std::string& stream)
{
    Parsed parsed;
    size_t at = 0;
    while (stream.size() - at >= kit::kFrameHeaderSize) {
        kit::FrameHeader header;
        const status_t status = kit::DecodeFrameHeader(stream.data() + at, &header);
        if (status != B_OK) {
            parsed.end = status;
            return parsed;
        }
        const size_t size = 4 + size_t(header.length);
        if (stream.size() - at < size)
            break;
        parsed.frames.emplace_back(at, size);
        at += size;
    }
    return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string stream;
    kit::FrameReader reader;
    Parsed seen;
    size_t taken = 0;  // stream bytes the reader has handed out as frames
    for (size_t i = 0; i < size && seen.end == B_WOULD_BLOCK;) {
        // Chunk lengths up to 255, times 64 when the top bit is set, so a
        // large frame can arrive in a few reads.
        size_t chunk = data[i] & 0x7f;
        if (data[i] & 0x80)
            chunk *= 64;
        i++;
        chunk = std::min(chunk, size - i);
        while (chunk > 0) {
            size_t room = 0;
            char* space = reader.Space(&room);
            const size_t now = std::min(room, chunk);
            std::memcpy(space, data + i, now);
            reader.Commit(now);
            stream.append(reinterpret_cast<const char*>(data + i), now);
            i += now;
            chunk -= now;
            for (;;) {
                kit::Frame frame;
                const status_t status = reader.Next(&frame);
                if (status != B_OK) {
                    if (status != B_WOULD_BLOCK)
                        seen.end = status;
                    break;
                }
                const size_t whole = kit::kFrameHeaderSize + frame.size;
                if (frame.size + 8 != frame.header.length
                    || std::memcmp(frame.body - kit::kFrameHeaderSize, stream.data() + taken, whole)
                        != 0)
                    std::abort();
                seen.frames.emplace_back(taken, whole);
                taken += whole;
                reader.Consume();
            }
            if (seen.end != B_WOULD_BLOCK)
                break;
        }
    }
    const Parsed whole = ParseWhole(stream);
    if (whole.frames != seen.frames || whole.end != seen.end)
        std::abort();
    return 0;
}
