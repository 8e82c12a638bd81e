// The writing side of a server connection: every frame goes through the
// connection's output queue under its mutex, written at once as far as the
// socket takes it and the rest when the loop finds the socket writable.
// Replies to requests that came through the ring go back through the reply
// ring when they fit, with a doorbell frame for a client that sleeps.
#include "internal/ServerConnection.h"

#include "internal/SharedRegion.h"

#include <Message.h>

#include <cerrno>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace kit {

bool ServerConnection::Flush()
{
    std::lock_guard<std::mutex> guard(fWriteMutex);
    while (fOutStart < fOut.size() && fFd >= 0) {
        ssize_t sent = send(fFd, fOut.data() + fOutStart, fOut.size() - fOutStart,
            MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            fOutStart += size_t(sent);
            fLastRead = fOutputWaiting = system_time();
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        BreakLocked();
        return false;
    }
    fOut.clear();
    fOutStart = 0;
    // A burst's memory goes back once the client has caught up.
    if (fOut.capacity() > kFrameReadChunk)
        std::string().swap(fOut);
    return fFd >= 0;
}

bool ServerConnection::HasQueuedOutput()
{
    std::lock_guard<std::mutex> guard(fWriteMutex);
    return fOutStart < fOut.size();
}

status_t ServerConnection::Send(const BMessage& message, uint32 serial, uint32 flags, bool onRing)
{
    thread_local std::string frame;
    frame.clear();
    status_t status = AppendFrame(frame, message, serial, flags);
    if (status != B_OK)
        return status;
    std::lock_guard<std::mutex> guard(fWriteMutex);
    if (fFd < 0 || fBroken)
        return B_BAD_PORT_ID;
    if (onRing && fRegion) {
        bool doorbell = false;
        status = fReplies.Write(frame.data(), frame.size(), &doorbell);
        if (status == B_BAD_DATA) {
            BreakLocked();
            return B_IO_ERROR;
        }
        if (status == B_OK) {
            if (!doorbell)
                return B_OK;
            char bell[kFrameHeaderSize];
            PutControlFrame(bell, 0, kFrameDoorbell);
            return QueueLocked(bell, sizeof bell);
        }
    }
    return QueueLocked(frame.data(), frame.size());
}

status_t ServerConnection::QueueLocked(const char* data, size_t size)
{
    if (fFd < 0 || fBroken)
        return B_BAD_PORT_ID;
    const bool wasEmpty = fOutStart == fOut.size();
    if (wasEmpty) {
        while (size > 0) {
            ssize_t sent = send(fFd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                data += sent;
                size -= size_t(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            BreakLocked();
            return B_BAD_PORT_ID;
        }
        if (size == 0)
            return B_OK;
        fOut.clear();
        fOutStart = 0;
        fOutputWaiting = system_time();
    }
    if (fOut.size() - fOutStart + size > kMaxQueuedOutput) {
        BreakLocked();
        return B_IO_ERROR;
    }
    if (fOutStart > 0 && fOutStart >= fOut.size() / 2) {
        fOut.erase(0, fOutStart);
        fOutStart = 0;
    }
    fOut.append(data, size);
    if (wasEmpty)
        fNotices->Add(weak_from_this(), LoopNotices::kWantsWrite);
    return B_OK;
}

void ServerConnection::BreakLocked()
{
    fBroken = true;
    std::string().swap(fOut);
    fOutStart = 0;
    if (fFd >= 0)
        shutdown(fFd, SHUT_RDWR);
}

}  // namespace kit
