// Where the answer to a received request goes: the connection it came in
// on, the serial the sender waits for and the channel (ring or socket) it
// came through. Shared between the message and its copies' owner through a
// shared_ptr, so a connection that has gone away makes a reply fail instead
// of writing to a reused descriptor. While unanswered it counts as work the
// connection holds, so the connection is never closed to make room. Any
// thread may use it; the connection serialises writes.
#pragma once

#include <Message.h>

#include <atomic>
#include <memory>

namespace kit {

class ServerConnection;

class ReplyPath {
public:
    ReplyPath(std::shared_ptr<ServerConnection> connection, uint32 serial, bool wantsReply,
        bool onRing);
    ~ReplyPath();
    ReplyPath(const ReplyPath&) = delete;
    ReplyPath& operator=(const ReplyPath&) = delete;

    bool IsWaiting() const;
    // Sends reply once; B_DUPLICATE_REPLY after that, B_BAD_REPLY when the
    // sender does not wait for one.
    status_t Reply(const BMessage& reply);
    // From the message's destructor: answers B_NO_REPLY if nothing went out.
    void Abandon();

    // Loop thread, while nothing else holds this path (use_count 1): lets
    // the server keep one path for its next request instead of a new one.
    void Rearm(std::shared_ptr<ServerConnection> connection, uint32 serial, bool onRing);
    void Release() { fConnection.reset(); }
    // The thread that received the message handed this path to another
    // looper's copy (BMessage::HandReplyTo_): that looper's thread may use
    // it from now on, so the server must not keep it for reuse. Receiving
    // thread only.
    void MarkHandedOn() { fHandedOn = true; }
    bool HandedOn() const { return fHandedOn; }

private:
    void Answered();

    std::shared_ptr<ServerConnection> fConnection;
    uint32 fSerial;
    bool fWantsReply;
    bool fOnRing;
    std::atomic<bool> fReplied { false };
    std::atomic<bool> fCounted { false };
    bool fHandedOn = false;
};

}  // namespace kit
