// Frames: how flattened messages travel over a connection.
//
//   frame := length u32   bytes that follow this field, 8 + message size,
//                         at most kMaxFrameSize
//            serial u32   chosen by the sender of a request; a reply
//                         carries the serial of its request
//            flags  u32   bit 0: the sender waits for a reply
//                         bit 1: this frame is a reply
//                         (never both)
//                         bits 2-4: a control frame, an envelope alone
//                         (length 8) with exactly one of these bits:
//                         ring offer, ring acknowledged, doorbell (see
//                         ClientConnection.cpp)
//                         every other bit 0
//            message      the flattened message (MessageFlattening.cpp)
//
// A receiver that finds a bad envelope or message closes that connection:
// after one bad frame nothing that follows on it can be trusted.
#include "internal/MessageCodec.h"
#include "internal/Wire.h"

namespace kit {

status_t DecodeFrameHeader(const char* in, FrameHeader* header)
{
    header->length = GetU32(in);
    header->serial = GetU32(in + 4);
    header->flags = GetU32(in + 8);
    if (header->length > kMaxFrameSize)
        return B_MESSAGE_TOO_LARGE;
    if (header->length < kFrameHeaderSize - 4)
        return B_BAD_DATA;
    const uint32 message = kFrameWantsReply | kFrameIsReply;
    const uint32 flags = header->flags;
    if ((flags & ~(message | kFrameControl)) != 0 || flags == message)
        return B_BAD_DATA;
    if (IsControlFrame(flags)
        && ((flags & (flags - 1)) != 0 || header->length != kFrameHeaderSize - 4))
        return B_BAD_DATA;
    return B_OK;
}

void PutControlFrame(char* out, uint32 serial, uint32 flag)
{
    PutU32(out, kFrameHeaderSize - 4);
    PutU32(out + 4, serial);
    PutU32(out + 8, flag);
}

status_t AppendFrame(std::string& out, const BMessage& message, uint32 serial, uint32 flags)
{
    ssize_t size = MessageCodec::Measure(message, 0);
    if (size < 0)
        return B_BAD_VALUE;
    if (size_t(size) > kMaxFrameSize - (kFrameHeaderSize - 4))
        return B_MESSAGE_TOO_LARGE;
    size_t start = out.size();
    out.resize(start + kFrameHeaderSize + size_t(size));
    char* at = out.data() + start;
    PutU32(at, uint32(size) + kFrameHeaderSize - 4);
    PutU32(at + 4, serial);
    PutU32(at + 8, flags);
    MessageCodec::Write(message, at + kFrameHeaderSize);
    return B_OK;
}

status_t DecodeFrameMessage(const char* body, size_t size, uint32 flags, BMessage* message)
{
    status_t status = message->Unflatten(body, ssize_t(size));
    if (status == B_OK)
        MessageCodec::ImplOf(*message).isReply = (flags & kFrameIsReply) != 0;
    return status;
}

}  // namespace kit
