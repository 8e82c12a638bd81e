// One accepted connection of an application. The application's loop thread
// reads frames from it and owns its request ring; replies may be written
// from any thread (writes are serialised by the connection's mutex). Every
// write goes into a bounded output queue: what the socket does not take at
// once waits there until the socket is writable, so no thread ever blocks
// on a client, and a client that lets the queue pass kMaxQueuedOutput is
// closed. While output waits, the server reads nothing more from the
// client (see AppServer::WatchConnection). Only the loop thread closes the connection; a writer
// that fails shuts the socket down so the loop sees the end and drops it.
#pragma once

#include <SupportDefs.h>

#include "FrameReader.h"
#include "LoopNotices.h"
#include "SharedRing.h"
#include "Wire.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BMessage;

namespace kit {

class ServerConnection;
class SharedRegion;

// Output waiting beyond what the socket took; a connection past it is closed.
constexpr size_t kMaxQueuedOutput = kMaxFrameSize + (256u << 10);
// See ServerConnection::StandingAt.
constexpr bigtime_t kAnsweredGrace = 1000000;
constexpr bigtime_t kUnreadBound = 1000000;

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
public:
    // A complete request frame: its envelope, its message bytes, and
    // whether it came through the ring (its reply goes back the same way).
    using FrameHandler = std::function<bool(const FrameHeader&, const char*, size_t, bool)>;

    ServerConnection(int fd, std::shared_ptr<LoopNotices> notices);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    int Fd() const { return fFd; }

    // Loop thread: reads what has arrived and hands over every complete
    // frame in the order it was sent. False when the connection has ended
    // or must be closed (bad frame or ring, end of file, handler refusal).
    bool ReadFrames(const FrameHandler& handler);
    // Loop thread: serves frames left over from an earlier round.
    bool ServeLeftOver(const FrameHandler& handler);
    // Loop thread, when the socket is writable: false when it has failed.
    bool Flush();
    bool HasQueuedOutput();
    // Loop thread: what closing it now would cost, for choosing one to
    // close for room. keep: a request is handed out and not yet answered,
    // a ring frame is held back for its turn, or the client was answered
    // within kAnsweredGrace and has read every reply (a client between two
    // requests of a series). last: its latest activity of any kind (a frame
    // handled, a reply written, its replies read); for a client that has
    // left replies queued unread for kUnreadBound, when they began to wait;
    // 0 for one whose client has hung up. readsReplies: nothing written to
    // it waits unread; a client that sends more before reading what it was
    // answered does not wait on those frames' answers either, so it may be
    // closed with them unread.
    struct Standing {
        bool keep = false;
        bool readsReplies = true;
        bigtime_t last = 0;
    };
    Standing StandingAt(bigtime_t now);
    // Whether frames wait unread in the socket or the ring (the caller
    // serves them before closing one that still reads its replies).
    bool HasUnreadFrames();
    void Close();

    // Any thread: queues one frame. onRing: the request came through the
    // ring, so its reply goes back there when it fits.
    status_t Send(const BMessage& message, uint32 serial, uint32 flags, bool onRing);
    // Any thread: a request that wants a reply was handed out / answered.
    void RequestTaken() { fAwaiting.fetch_add(1, std::memory_order_relaxed); }
    void RequestAnswered() { fAwaiting.fetch_sub(1, std::memory_order_relaxed); }

private:
    bool ReceiveSocket();
    bool Process(const FrameHandler& handler);
    bool DrainOnce(const FrameHandler& handler, int* budget, bool* servedRing);
    bool TakeOffer(uint32 serial);
    bool SpinForRequest();
    status_t QueueLocked(const char* data, size_t size);
    bool PeerHungUpLocked() const;
    void BreakLocked();

    int fFd;
    std::shared_ptr<LoopNotices> fNotices;
    bigtime_t fLastActive;
    bool fHandledAny = false;  // loop thread
    std::atomic<int> fAwaiting { 0 };
    bool fEnded = false;

    // Loop thread.
    FrameReader fReader;
    int fPassedFd = -1;
    std::unique_ptr<SharedRegion> fRegion;  // set once, under fWriteMutex
    RingReader fRequests;
    std::vector<char> fRingFrame;
    bool fHaveRingFrame = false;
    uint32 fExpectedSerial = 0;
    bool fSpin = false;

    // Under fWriteMutex.
    std::mutex fWriteMutex;
    RingWriter fReplies;
    std::string fOut;
    size_t fOutStart = 0;
    bool fBroken = false;
    bigtime_t fLastRead = 0;       // the client last took queued output
    bigtime_t fOutputWaiting = 0;  // queued output last made no progress since
};

}  // namespace kit
