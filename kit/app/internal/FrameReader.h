// Reassembles frames from a byte stream, the same way at both ends of a
// connection. The owner reads from its socket straight into Space() and
// commits what arrived; Next() then hands out complete frames in order.
// The buffer grows only to the size an envelope announces, which is checked
// against the frame limit first, and shrinks back once it runs empty, so an
// idle connection holds next to nothing. One thread at a time.
#pragma once

#include <SupportDefs.h>

#include "Wire.h"

#include <vector>

namespace kit {

struct Frame {
    FrameHeader header;
    const char* body = nullptr;  // the message part, header.length - 8 bytes
    size_t size = 0;
};

class FrameReader {
public:
    // Where the next read may go: at least kFrameReadChunk bytes, or the
    // rest of the frame being received when that is larger.
    char* Space(size_t* room);
    void Commit(size_t bytes);

    // B_OK with the frame at the front (valid until Consume or Space),
    // B_WOULD_BLOCK while it is incomplete, or the envelope's error
    // (B_BAD_DATA, B_MESSAGE_TOO_LARGE), after which nothing on the stream
    // can be trusted.
    status_t Next(Frame* frame) const;
    // Drops the frame Next returned.
    void Consume();

    bool Empty() const { return fStart == fEnd; }
    size_t Buffered() const { return fEnd - fStart; }

private:
    std::vector<char> fBuffer;
    size_t fStart = 0;
    size_t fEnd = 0;
};

// Whether header is the reply to the request sent with serial: B_OK, or
// B_BAD_REPLY for a frame that is not a reply or answers another request.
status_t MatchReply(const FrameHeader& header, uint32 serial);

// Bytes read at a time when no larger frame is due.
constexpr size_t kFrameReadChunk = 4096;

}  // namespace kit
