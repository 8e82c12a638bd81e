// Frame reassembly shared by the client and server ends.
#include "internal/FrameReader.h"

#include <cstring>

namespace kit {

char* FrameReader::Space(size_t* room)
{
    if (fStart == fEnd) {
        fStart = fEnd = 0;
        // A large frame has gone through: give its memory back.
        if (fBuffer.size() > 4 * kFrameReadChunk)
            std::vector<char>().swap(fBuffer);
    } else if (fStart > 0) {
        std::memmove(fBuffer.data(), fBuffer.data() + fStart, fEnd - fStart);
        fEnd -= fStart;
        fStart = 0;
    }
    size_t wanted = fEnd + kFrameReadChunk;
    if (fEnd >= kFrameHeaderSize) {
        FrameHeader header;
        // A bad envelope is reported by Next; here it only must not grow us.
        if (DecodeFrameHeader(fBuffer.data(), &header) == B_OK
            && 4 + size_t(header.length) > wanted)
            wanted = 4 + size_t(header.length);
    }
    if (fBuffer.size() < wanted)
        fBuffer.resize(wanted);
    *room = fBuffer.size() - fEnd;
    return fBuffer.data() + fEnd;
}

void FrameReader::Commit(size_t bytes)
{
    fEnd += bytes;
}

status_t FrameReader::Next(Frame* frame) const
{
    if (fEnd - fStart < kFrameHeaderSize)
        return B_WOULD_BLOCK;
    const char* at = fBuffer.data() + fStart;
    status_t status = DecodeFrameHeader(at, &frame->header);
    if (status != B_OK)
        return status;
    size_t frameSize = 4 + size_t(frame->header.length);
    if (fEnd - fStart < frameSize)
        return B_WOULD_BLOCK;
    frame->body = at + kFrameHeaderSize;
    frame->size = frameSize - kFrameHeaderSize;
    return B_OK;
}

void FrameReader::Consume()
{
    Frame frame;
    if (Next(&frame) == B_OK)
        fStart += kFrameHeaderSize + frame.size;
}

status_t MatchReply(const FrameHeader& header, uint32 serial)
{
    if ((header.flags & kFrameIsReply) == 0 || header.serial != serial)
        return B_BAD_REPLY;
    return B_OK;
}

}  // namespace kit
