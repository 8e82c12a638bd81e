// The sending side of a connection to an application. Each thread keeps
// its own connections (see ConnectionCache), so a connection is only ever
// used by one thread and a synchronous send blocks nobody else.
//
// On its first synchronous request a connection offers the server a shared
// region (see SharedRegion.h); once the server acknowledges it, requests
// and replies that fit go through its rings and the socket carries only
// what does not fit, doorbells for a sleeping side, and the end of file
// that tells either side at once that the other is gone.
#pragma once

#include <SupportDefs.h>

#include "FrameReader.h"
#include "SharedRing.h"
#include "Wire.h"

#include <memory>
#include <string>
#include <vector>

class BMessage;

namespace kit {

class SharedRegion;

class ClientConnection {
public:
    // Checks that the directory holding path is private to this user, then
    // connects. B_PERMISSION_DENIED for a directory others may enter,
    // B_BAD_PORT_ID when nobody serves path. A listener too busy to take
    // the connection (its backlog full) is tried again until deadline, then
    // B_BUSY; B_CANCELED once the application quits.
    static status_t OpenChecked(const std::string& path,
        std::unique_ptr<ClientConnection>* connection, bigtime_t deadline = 0);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // Stamps frame (a whole frame from AppendFrame) with the next serial
    // and sends it, through the ring when it fits. B_BAD_PORT_ID when the
    // peer had already closed, B_CANCELED when the application quits,
    // B_WOULD_BLOCK (nothing sent) while a reply that came too late for
    // its request is still owed: a peer that has stopped reading is not
    // given more to wait on until it answers that one.
    // timeout: how long a write may wait for room (the clock is read only
    // when one has to).
    status_t Send(std::string& frame, bool wantsReply, bigtime_t timeout, uint32* serial);
    // Waits up to timeout for the reply to serial, counted from when the
    // wait begins to sleep (after at most kSpinTime of spinning). B_IO_ERROR
    // when the peer closes first, B_TIMED_OUT then (the reply is owed, see Send),
    // B_CANCELED once the application is asked to quit, B_BAD_REPLY for
    // anything but that reply (a damaged ring too).
    status_t ReadReply(uint32 serial, bigtime_t timeout, BMessage* reply);
    // False once the peer has hung up (checked without waiting).
    bool PeerStillThere();
    // For a peer that closed on the ring offer: requests go on the socket.
    void SkipRingOffer() { fOffered = true; }
    // Whether the peer closed after the ring offer without ever taking it
    // or answering anything: an older or stricter peer that refuses it. One
    // that was late with a reply was stuck, not refusing.
    bool OfferUnanswered() const
    {
        return fRegion && !fRingsActive && fLastAnswer == 0 && fLateSerial == 0;
    }

    // For tests: the shared region once the server has taken it, else null.
    char* SharedBase() const;

private:
    explicit ClientConnection(int fd);
    void OfferRegion();
    // Consumes doorbells and the acknowledgement; B_OK with a message
    // frame in *frame, B_WOULD_BLOCK when none is buffered.
    status_t NextSocketFrame(Frame* frame);
    status_t TakeReply(const FrameHeader& header, const char* body, size_t size, uint32 serial,
        BMessage* reply);
    // Whether the peer has closed its end (checked without reading or waiting).
    bool PeerHungUp() const;
    // One read from the socket into the reader: B_OK, B_IO_ERROR at the end.
    status_t ReadSocket(bigtime_t deadline, bool wait);
    // Takes the late reply if it has come meanwhile (without waiting): B_OK,
    // B_WOULD_BLOCK while it is still owed, B_BAD_PORT_ID when the peer has
    // gone or sent something else (nothing went out since, so a fresh
    // connection may carry the next frame).
    status_t TakeLateReply();
    status_t WaitForReply(uint32 serial, bigtime_t timeout, BMessage* reply);

    int fFd;
    uint32 fSerial = 0;
    FrameReader fReader;
    std::unique_ptr<SharedRegion> fRegion;
    bool fOffered = false;
    bool fRingsActive = false;
    bool fSentOnRing = false;
    bool fRangDoorbell = false;  // for the frame sent last
    bool fSpin = false;
    bigtime_t fLastAnswer = 0;
    uint32 fLateSerial = 0;  // the request whose reply did not come in time
    RingWriter fRequests;
    RingReader fReplies;
    std::vector<char> fRingFrame;
};

// The calling thread's connections, keyed by socket path.
class ConnectionCache {
public:
    static ConnectionCache& ForThisThread();
    ClientConnection* Find(const std::string& path);
    ClientConnection* Add(const std::string& path, std::unique_ptr<ClientConnection> connection);
    void Drop(const std::string& path);
    // A peer that closed on the ring offer is not offered it again: the
    // connections that follow to path stay on the socket.
    void MarkRingRefused(const std::string& path);
    bool RefusesRing(const std::string& path) const;

private:
    std::vector<std::pair<std::string, std::unique_ptr<ClientConnection>>> fConnections;
    std::vector<std::string> fRingRefused;
};

}  // namespace kit
