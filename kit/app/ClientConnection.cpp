// Client connections: one frame out, the matching reply back.
//
// Shared-memory path: with the first synchronous request the client sends
// a ring-offer control frame carrying a sealed memfd (SCM_RIGHTS). A server
// that takes it answers with a ring acknowledgement before the reply to
// that request; from then on every frame on the connection, on either
// channel, carries the next serial, so the server can merge the ring and
// the socket back into the order they were sent in. A reply comes back the
// way its request went, on the socket when it does not fit. A waiting side
// spins for kSpinTime, then sets its ring's sleeping flag and waits on the
// socket, where the other side writes a doorbell frame when it finds the
// flag set. Replies are read into buffers that live as long as the
// connection, so a round trip allocates nothing here once they have grown.
//
// A reply that misses its deadline stays owed: the connection is kept, and
// until that reply arrives (the peer reading again) nothing more is sent on
// it, so a stopped peer costs the sender one deadline, not one per request,
// and a late reply can never be taken for the answer to a later request.
#include "internal/ClientConnection.h"

#include "internal/RuntimeDir.h"
#include "internal/SharedRegion.h"
#include "internal/Socket.h"
#include "internal/ThreadState.h"

#include <Message.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kit {

namespace {

// How long after an answer a connection is trusted to be alive without a check.
constexpr bigtime_t kQuietTime = 1000;

}  // namespace

std::string& SocketServedByThisThread()
{
    thread_local std::string path;
    return path;
}

status_t ClientConnection::OpenChecked(const std::string& path,
    std::unique_ptr<ClientConnection>* connection, bigtime_t deadline)
{
    status_t status = CheckDirectory(path.substr(0, path.rfind('/')));
    if (status != B_OK)
        return status;
    int fd = ConnectTo(path, &status);
    // A crowd of connections arriving at once fills the listener's backlog
    // for a moment; the server takes them as fast as it can.
    while (fd < 0 && status == B_BUSY && system_time() < deadline) {
        if (Quitting())
            return B_CANCELED;
        timespec pause { 0, 1000000 };
        nanosleep(&pause, nullptr);
        fd = ConnectTo(path, &status);
    }
    if (fd < 0)
        return status;
    connection->reset(new ClientConnection(fd));
    return B_OK;
}

ClientConnection::ClientConnection(int fd) : fFd(fd)
{
}

ClientConnection::~ClientConnection()
{
    close(fFd);
}

char* ClientConnection::SharedBase() const
{
    return fRingsActive ? fRegion->Base() : nullptr;
}

void ClientConnection::OfferRegion()
{
    fOffered = true;
    if (!SharedMemoryEnabled())
        return;
    int memfd = -1;
    std::unique_ptr<SharedRegion> region = SharedRegion::Create(&memfd);
    if (!region)
        return;
    char offer[kFrameHeaderSize];
    PutControlFrame(offer, ++fSerial, kFrameRingOffer);
    ssize_t sent = SendWithDescriptor(fFd, offer, sizeof offer, memfd);
    close(memfd);
    if (sent > 0 && size_t(sent) < sizeof offer)
        WriteAll(fFd, offer + sent, sizeof offer - size_t(sent), B_INFINITE_TIMEOUT, nullptr);
    // A failed offer leaves the socket path; a dead peer shows on the
    // request's own write.
    if (sent <= 0)
        return;
    fRequests = RingWriter(RequestRing(region->Base()));
    fReplies = RingReader(ReplyRing(region->Base()));
    fRegion = std::move(region);
    fSpin = SpinningPays();
}

status_t ClientConnection::Send(std::string& frame, bool wantsReply, bigtime_t timeout,
    uint32* serial)
{
    if (Quitting())
        return B_CANCELED;
    if (fLateSerial != 0) {
        status_t status = TakeLateReply();
        if (status != B_OK)
            return status;
    }
    if (wantsReply && !fOffered)
        OfferRegion();
    *serial = ++fSerial;
    PutU32(frame.data() + 4, *serial);
    fSentOnRing = false;
    fRangDoorbell = false;
    if (fRingsActive) {
        bool doorbell = false;
        status_t status = fRequests.Write(frame.data(), frame.size(), &doorbell);
        // The server's index is impossible: nothing went out, so the frame
        // may go again on a fresh connection.
        if (status == B_BAD_DATA)
            return B_BAD_PORT_ID;
        if (status == B_OK) {
            fSentOnRing = true;
            // A frame in the ring cannot bounce like a socket write to a
            // closed peer. The doorbell's write can; without one, a
            // connection quiet for a while is checked for a hang-up, one
            // that answered a moment ago (a rebuild's next request) is not.
            if (doorbell) {
                fRangDoorbell = true;
                char bell[kFrameHeaderSize];
                PutControlFrame(bell, 0, kFrameDoorbell);
                status = WriteAll(fFd, bell, sizeof bell, DeadlineAfter(timeout), nullptr);
            } else if (system_time() - fLastAnswer > kQuietTime && PeerHungUp()) {
                status = B_BAD_PORT_ID;
            }
            // A peer that has closed may still have taken the frame just
            // before; only one that never did lets it go out again.
            if (status == B_BAD_PORT_ID && fRequests.LastFrameTaken())
                return B_IO_ERROR;
            return status;
        }
    }
    return WriteAll(fFd, frame.data(), frame.size(), DeadlineAfter(timeout), nullptr);
}

bool ClientConnection::PeerHungUp() const
{
    pollfd entry { fFd, POLLRDHUP, 0 };
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

bool ClientConnection::PeerStillThere()
{
    if (fLateSerial != 0)
        return TakeLateReply() != B_BAD_PORT_ID;
    pollfd entry { fFd, POLLIN, 0 };
    if (poll(&entry, 1, 0) <= 0)
        return true;
    size_t room = 0;
    char* at = fReader.Space(&room);
    ssize_t got = recv(fFd, at, room, MSG_DONTWAIT);
    if (got <= 0)
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    fReader.Commit(size_t(got));
    // Only doorbells may arrive on an idle connection; anything else is junk.
    Frame frame;
    return NextSocketFrame(&frame) == B_WOULD_BLOCK;
}

status_t ClientConnection::NextSocketFrame(Frame* frame)
{
    for (;;) {
        status_t status = fReader.Next(frame);
        if (status != B_OK)
            return status;
        uint32 flags = frame->header.flags;
        if (flags == kFrameRingAck) {
            if (!fRegion || fRingsActive)
                return B_BAD_DATA;
            fRingsActive = true;
        } else if (flags != kFrameDoorbell) {
            return IsControlFrame(flags) ? B_BAD_DATA : B_OK;
        }
        fReader.Consume();
    }
}

status_t ClientConnection::TakeReply(const FrameHeader& header, const char* body, size_t size,
    uint32 serial, BMessage* reply)
{
    if (MatchReply(header, serial) != B_OK)
        return B_BAD_REPLY;
    return DecodeFrameMessage(body, size, header.flags, reply) == B_OK ? B_OK : B_BAD_REPLY;
}

status_t ClientConnection::ReadSocket(bigtime_t deadline, bool wait)
{
    for (;;) {
        if (wait) {
            switch (WaitFor(fFd, POLLIN, deadline)) {
            case WaitResult::kReady:
                break;
            case WaitResult::kTimedOut:
                return B_TIMED_OUT;
            case WaitResult::kQuitting:
                return B_CANCELED;
            case WaitResult::kFailed:
                return B_IO_ERROR;
            }
        }
        size_t room = 0;
        char* at = fReader.Space(&room);
        ssize_t got = recv(fFd, at, room, MSG_DONTWAIT);
        if (got > 0) {
            fReader.Commit(size_t(got));
            return B_OK;
        }
        if (got == 0)
            return B_IO_ERROR;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return B_IO_ERROR;
        wait = errno != EINTR;
    }
}

status_t ClientConnection::TakeLateReply()
{
    for (;;) {
        Frame frame;
        status_t status = NextSocketFrame(&frame);
        FrameHeader header;
        if (status == B_OK) {
            header = frame.header;
            fReader.Consume();
        } else if (status != B_WOULD_BLOCK) {
            return B_BAD_PORT_ID;
        } else if (fRingsActive && (status = fReplies.Next(&fRingFrame)) != B_WOULD_BLOCK) {
            if (status != B_OK)
                return B_BAD_PORT_ID;
            DecodeFrameHeader(fRingFrame.data(), &header);  // checked by the ring
        } else {
            status = ReadSocket(0, false);
            if (status == B_OK)
                continue;
            return status == B_TIMED_OUT ? B_WOULD_BLOCK : B_BAD_PORT_ID;
        }
        if (MatchReply(header, fLateSerial) != B_OK)
            return B_BAD_PORT_ID;
        fLateSerial = 0;
        fLastAnswer = system_time();
        return B_OK;
    }
}

status_t ClientConnection::ReadReply(uint32 serial, bigtime_t timeout, BMessage* reply)
{
    status_t status = WaitForReply(serial, timeout, reply);
    if (status == B_TIMED_OUT)
        fLateSerial = serial;
    return status;
}

status_t ClientConnection::WaitForReply(uint32 serial, bigtime_t timeout, BMessage* reply)
{
    // Read from the clock only once the reply is not there at once: a reply
    // taken from the ring during the spin costs no clock read of its own.
    bigtime_t deadline = -1;
    const bool onRing = fSentOnRing;
    // A server that had to be woken answers after its own wake-up, tens of
    // microseconds or more away: waiting for that asleep costs less.
    BoundedSpin spin(onRing && fSpin && !fRangDoorbell ? kSpinTime : 0);
    for (;;) {
        Frame frame;
        status_t status = NextSocketFrame(&frame);
        if (status == B_OK) {
            status = TakeReply(frame.header, frame.body, frame.size, serial, reply);
            fReader.Consume();
            fLastAnswer = system_time();
            return status;
        }
        if (status != B_WOULD_BLOCK)
            return B_BAD_REPLY;
        if (onRing) {
            status = fReplies.Next(&fRingFrame);
            if (status == B_OK) {
                FrameHeader header;
                DecodeFrameHeader(fRingFrame.data(), &header);  // checked by the ring
                // The spin's start serves as the answer's time: the next
                // request's hang-up check needs no more than that.
                const bigtime_t spinStart = spin.StartedWhileRunning();
                fLastAnswer = spinStart != 0 ? spinStart : system_time();
                return TakeReply(header, fRingFrame.data() + kFrameHeaderSize,
                    fRingFrame.size() - kFrameHeaderSize, serial, reply);
            }
            if (status != B_WOULD_BLOCK)
                return B_BAD_REPLY;
            // The spin looks at the reply's stamp alone: one cache line,
            // which the server's write brings over with the reply in it.
            bool ready = false;
            while (!(ready = fReplies.Ready()) && spin.Again()) {}
            if (ready)
                continue;
            fReplies.SetSleeping(true);
            if (fReplies.HasData()) {
                fReplies.SetSleeping(false);
                continue;
            }
        }
        if (deadline < 0)
            deadline = DeadlineAfter(timeout);
        status = ReadSocket(deadline, true);
        if (onRing)
            fReplies.SetSleeping(false);
        if (status != B_OK)
            return status;
    }
}

}  // namespace kit
