// Reading frames on the application side. Bytes are accumulated until a
// frame is complete; the buffer grows only to the size the envelope
// announces, which was checked against the frame limit first.
#include "internal/ServerConnection.h"

#include "internal/Socket.h"

#include <Message.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace kit {

namespace {
constexpr size_t kReadChunk = 16384;
}

ServerConnection::ServerConnection(int fd)
    : fFd(fd)
{
}

ServerConnection::~ServerConnection()
{
    Close();
}

void ServerConnection::Close()
{
    std::lock_guard<std::mutex> guard(fWriteMutex);
    if (fFd >= 0)
        close(fFd);
    fFd = -1;
}

bool ServerConnection::ReadFrames(const FrameHandler& handler)
{
    for (;;) {
        if (fIn.size() - fInUsed < kReadChunk)
            fIn.resize(fInUsed + kReadChunk);
        ssize_t got = recv(fFd, fIn.data() + fInUsed, fIn.size() - fInUsed, MSG_DONTWAIT);
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        fInUsed += size_t(got);
        // One read per wake-up: the loop comes back while more is waiting,
        // after serving everyone else, so a client that never runs dry
        // cannot keep the thread to itself.
        return ParseBuffered(handler);
    }
}

bool ServerConnection::ParseBuffered(const FrameHandler& handler)
{
    size_t start = 0;
    while (fInUsed - start >= kFrameHeaderSize) {
        FrameHeader header;
        if (DecodeFrameHeader(fIn.data() + start, &header) != B_OK)
            return false;
        size_t frameSize = 4 + size_t(header.length);
        if (fInUsed - start < frameSize)
            break;
        if (!handler(header, fIn.data() + start + kFrameHeaderSize, frameSize - kFrameHeaderSize))
            return false;
        start += frameSize;
    }
    if (start > 0) {
        std::memmove(fIn.data(), fIn.data() + start, fInUsed - start);
        fInUsed -= start;
    }
    if (fInUsed >= kFrameHeaderSize) {
        FrameHeader header;
        DecodeFrameHeader(fIn.data(), &header);
        if (fIn.size() < 4 + size_t(header.length))
            fIn.resize(4 + size_t(header.length));
    }
    if (fInUsed == 0 && fIn.size() > 4 * kReadChunk)
        std::vector<char>(kReadChunk).swap(fIn);
    return true;
}

status_t ServerConnection::Send(const BMessage& message, uint32 serial, uint32 flags)
{
    thread_local std::string frame;
    frame.clear();
    status_t status = AppendFrame(frame, message, serial, flags);
    if (status != B_OK)
        return status;
    std::lock_guard<std::mutex> guard(fWriteMutex);
    if (fFd < 0)
        return B_BAD_PORT_ID;
    status = WriteAll(fFd, frame.data(), frame.size(), DeadlineAfter(kReplyWriteTimeout), nullptr);
    if (status != B_OK)
        shutdown(fFd, SHUT_RDWR);
    return status;
}

}  // namespace kit
