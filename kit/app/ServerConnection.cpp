// Reading on the application side of a connection (writes are in
// ServerConnectionWrites.cpp).
//
// Once a client's ring offer is taken, every frame it sends carries the
// next serial, whichever channel it used, and frames are handled strictly
// in that order: a ring frame waits for the socket frame before it, and a
// socket frame out of turn (its predecessor would already be published in
// the ring) ends the connection. A round handles at most kRoundBudget's
// worth of frames before the loop serves everyone else.
#include "internal/ServerConnection.h"

#include "internal/SharedRegion.h"
#include "internal/Socket.h"

#include <Message.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <linux/sockios.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace kit {

namespace {

// What one round may serve: eight socket frames, or a ring's worth of ring
// frames (64), whose client waits on them in a spin and costs the loop no
// system call each; yielding is a round trip through the loop's eventfd.
constexpr int kRoundBudget = 64;
constexpr int kSocketFrameCost = 8;
constexpr int kRingFrameCost = 1;
constexpr int kMaxPassedFds = 4;

}  // namespace

ServerConnection::ServerConnection(int fd, std::shared_ptr<LoopNotices> notices)
    : fFd(fd), fNotices(std::move(notices)), fLastActive(system_time())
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
    if (fPassedFd >= 0)
        close(fPassedFd);
    fPassedFd = -1;
    fOut.clear();
    fOutStart = 0;
}

bool ServerConnection::ReadFrames(const FrameHandler& handler)
{
    if (!ReceiveSocket())
        return false;
    // At the end of the stream, frames already sent are still handled.
    bool alive = Process(handler);
    return alive && !fEnded;
}

bool ServerConnection::ServeLeftOver(const FrameHandler& handler)
{
    return Process(handler);
}

// One read per wake-up: the loop comes back while more is waiting, after
// serving everyone else, so a client that never runs dry cannot keep the
// thread to itself. Descriptors passed along (the ring offer's memfd) are
// kept one at a time; any others are closed.
bool ServerConnection::ReceiveSocket()
{
    for (;;) {
        size_t room = 0;
        char* at = fReader.Space(&room);
        iovec data { at, room };
        alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
        msghdr message {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = space;
        message.msg_controllen = sizeof space;
        ssize_t got = recvmsg(fFd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; i++) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
                if (fPassedFd < 0)
                    fPassedFd = fd;
                else
                    close(fd);
            }
        }
        if (got == 0)
            fEnded = true;
        fReader.Commit(size_t(got));
        return true;
    }
}

bool ServerConnection::Process(const FrameHandler& handler)
{
    // Once the client has gone there is no later round: what it sent before
    // leaving (bounded by one read and the ring) is all handled now.
    int budget = fEnded ? std::numeric_limits<int>::max() : kRoundBudget;
    if (fRegion)
        fRequests.SetSleeping(false);
    for (;;) {
        bool servedRing = false;
        if (!DrainOnce(handler, &budget, &servedRing))
            return false;
        if (budget <= 0) {
            // Come back after everyone else for the frames already here:
            // the socket may have nothing more to wake us, and a client on
            // the ring sees an awake server meanwhile and rings no doorbell.
            fNotices->Add(weak_from_this(), LoopNotices::kMoreFrames);
            return true;
        }
        if (!fRegion)
            return true;
        if (servedRing && fSpin && !fEnded && SpinForRequest())
            continue;
        fRequests.SetSleeping(true);
        // A frame held back waits for the socket, which wakes us anyway.
        if (fHaveRingFrame || !fRequests.HasData())
            return true;
        fRequests.SetSleeping(false);
    }
}

bool ServerConnection::SpinForRequest()
{
    // On the next request's stamp only, the line its frame arrives in.
    BoundedSpin spin(kSpinTime);
    do {
        if (fRequests.Ready())
            return true;
    } while (spin.Again());
    return false;
}

bool ServerConnection::DrainOnce(const FrameHandler& handler, int* budget, bool* servedRing)
{
    while (*budget > 0) {
        Frame frame;
        status_t status = fReader.Next(&frame);
        if (status != B_OK && status != B_WOULD_BLOCK)
            return false;
        const bool haveSocket = status == B_OK;
        if (haveSocket && IsControlFrame(frame.header.flags)) {
            uint32 flags = frame.header.flags;
            if (flags == kFrameRingAck
                || (flags == kFrameRingOffer && !TakeOffer(frame.header.serial)))
                return false;
            fReader.Consume();
            continue;
        }
        if (!fRegion) {
            if (!haveSocket)
                return true;
            *budget -= kSocketFrameCost;
            if (!handler(frame.header, frame.body, frame.size, false))
                return false;
            fLastActive = system_time();
            fHandledAny = true;
            fReader.Consume();
            continue;
        }
        if (!fHaveRingFrame) {
            status = fRequests.Next(&fRingFrame);
            if (status == B_BAD_DATA)
                return false;
            fHaveRingFrame = status == B_OK;
        }
        FrameHeader ringHeader;
        if (fHaveRingFrame) {
            DecodeFrameHeader(fRingFrame.data(), &ringHeader);  // checked by the ring
            if (IsControlFrame(ringHeader.flags))
                return false;
        }
        if (haveSocket && frame.header.serial == fExpectedSerial) {
            *budget -= kSocketFrameCost;
            fExpectedSerial++;
            if (!handler(frame.header, frame.body, frame.size, false))
                return false;
            fLastActive = system_time();
            fHandledAny = true;
            fReader.Consume();
        } else if (fHaveRingFrame && ringHeader.serial == fExpectedSerial) {
            *budget -= kRingFrameCost;
            fExpectedSerial++;
            fHaveRingFrame = false;
            *servedRing = true;
            if (!handler(ringHeader, fRingFrame.data() + kFrameHeaderSize,
                    fRingFrame.size() - kFrameHeaderSize, true))
                return false;
            // After the reply has gone: the clock is read while the client
            // takes it, not while the client waits for it.
            fLastActive = system_time();
            fHandledAny = true;
        } else {
            // Out of turn on the socket: its predecessor would be in the
            // ring by now. A ring frame out of turn waits for the socket.
            return !haveSocket;
        }
    }
    return true;
}

bool ServerConnection::TakeOffer(uint32 serial)
{
    int fd = std::exchange(fPassedFd, -1);
    if (fRegion) {
        if (fd >= 0)
            close(fd);
        return false;  // one region per connection
    }
    if (fd < 0 || !SharedMemoryEnabled()) {
        if (fd >= 0)
            close(fd);
        return true;  // declined: the client stays on the socket
    }
    std::unique_ptr<SharedRegion> region = SharedRegion::Adopt(fd);
    if (!region)
        return true;
    fRequests = RingReader(RequestRing(region->Base()));
    fRequests.SetSleeping(true);
    fExpectedSerial = serial + 1;
    fSpin = SpinningPays();
    char ack[kFrameHeaderSize];
    PutControlFrame(ack, serial, kFrameRingAck);
    std::lock_guard<std::mutex> guard(fWriteMutex);
    fReplies = RingWriter(ReplyRing(region->Base()));
    fRegion = std::move(region);
    return QueueLocked(ack, sizeof ack) == B_OK;
}

ServerConnection::Standing ServerConnection::StandingAt(bigtime_t now)
{
    Standing standing;
    if (fAwaiting.load(std::memory_order_relaxed) > 0 || fHaveRingFrame) {
        standing.keep = true;
        return standing;
    }
    std::lock_guard<std::mutex> guard(fWriteMutex);
    const bool queued = fOutStart < fOut.size();
    // Replies the socket took that the client has not read yet.
    int inSocket = 0;
    if (fFd < 0 || ioctl(fFd, SIOCOUTQ, &inSocket) != 0)
        inSocket = 0;
    standing.readsReplies = !queued && inSocket == 0;
    if (fFd >= 0 && PeerHungUpLocked()) {
        standing.last = 0;  // nobody left to lose anything
    } else if (queued && now - fOutputWaiting >= kUnreadBound) {
        standing.last = fOutputWaiting;
    } else {
        // A frame is marked handled once its answer (if it asked for one
        // and got it at once) has been written; one that never sent any
        // is no working client.
        standing.last = std::max(fLastActive, fLastRead);
        standing.keep = standing.readsReplies && fHandledAny && now - fLastActive < kAnsweredGrace;
    }
    return standing;
}

bool ServerConnection::PeerHungUpLocked() const
{
    pollfd entry { fFd, POLLRDHUP, 0 };
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool ServerConnection::HasUnreadFrames()
{
    if (fRegion && fRequests.HasData())
        return true;
    int unread = 0;
    return fFd >= 0 && ioctl(fFd, FIONREAD, &unread) == 0 && unread > 0;
}

}  // namespace kit
