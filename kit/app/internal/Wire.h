// Constants and byte helpers of the wire form (described in
// MessageFlattening.cpp and FrameCodec.cpp). Everything is little-endian.
#pragma once

#include <SupportDefs.h>

#include <cstring>
#include <string>

class BMessage;

namespace kit {

// Largest frame either side sends or accepts (length field value).
constexpr uint32 kMaxFrameSize = 1u << 20;
// Deepest chain of messages inside messages (fields and specifiers).
constexpr int kMaxNestingDepth = 16;

constexpr uint32 kFrameHeaderSize = 12;  // length, serial, flags
constexpr uint32 kFrameWantsReply = 1u << 0;
constexpr uint32 kFrameIsReply = 1u << 1;
// Control frames: an envelope alone (length 8), one of these flags only.
constexpr uint32 kFrameRingOffer = 1u << 2;  // client: a region's memfd comes with it
constexpr uint32 kFrameRingAck = 1u << 3;    // server: the rings are in use
constexpr uint32 kFrameDoorbell = 1u << 4;   // either: look at your ring
constexpr uint32 kFrameControl = kFrameRingOffer | kFrameRingAck | kFrameDoorbell;

inline bool IsControlFrame(uint32 flags)
{
    return (flags & kFrameControl) != 0;
}

inline void PutU32(char* out, uint32 value)
{
    unsigned char bytes[4]
        = { uchar(value), uchar(value >> 8), uchar(value >> 16), uchar(value >> 24) };
    std::memcpy(out, bytes, 4);
}

inline uint32 GetU32(const char* in)
{
    unsigned char b[4];
    std::memcpy(b, in, 4);
    return uint32(b[0]) | (uint32(b[1]) << 8) | (uint32(b[2]) << 16) | (uint32(b[3]) << 24);
}

// A frame's envelope, decoded.
struct FrameHeader {
    uint32 length = 0;  // bytes after the length field
    uint32 serial = 0;
    uint32 flags = 0;
};

// Checks the 12 bytes at `in`; B_BAD_DATA or B_MESSAGE_TOO_LARGE when the
// frame must be refused.
status_t DecodeFrameHeader(const char* in, FrameHeader* header);

// The 12 bytes of a control frame.
void PutControlFrame(char* out, uint32 serial, uint32 flag);

// Appends a whole frame (envelope + flattened message) to out. Fails with
// B_MESSAGE_TOO_LARGE over the limit, leaving out as it was.
status_t AppendFrame(std::string& out, const BMessage& message, uint32 serial, uint32 flags);

// Decodes the message part of a frame; marks it as a reply when the
// envelope says so.
status_t DecodeFrameMessage(const char* body, size_t size, uint32 flags, BMessage* message);

}  // namespace kit
