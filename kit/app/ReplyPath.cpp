// Replies travel back on the connection the request came in on.
#include "internal/ReplyPath.h"

#include "internal/ServerConnection.h"
#include "internal/Wire.h"

namespace kit {

ReplyPath::ReplyPath(std::shared_ptr<ServerConnection> connection, uint32 serial, bool wantsReply,
    bool onRing)
    : fConnection(std::move(connection)), fSerial(serial), fWantsReply(wantsReply), fOnRing(onRing)
{
    if (fWantsReply) {
        fConnection->RequestTaken();
        fCounted.store(true);
    }
}

// Nothing else holds the path here, so plain stores do; only the count
// shared with the connection needs an atomic step (one per request).
void ReplyPath::Rearm(std::shared_ptr<ServerConnection> connection, uint32 serial, bool onRing)
{
    if (fCounted.load(std::memory_order_relaxed))
        Answered();
    fConnection = std::move(connection);
    fSerial = serial;
    fWantsReply = true;
    fOnRing = onRing;
    fReplied.store(false, std::memory_order_release);
    fConnection->RequestTaken();
    fCounted.store(true, std::memory_order_release);
}

ReplyPath::~ReplyPath()
{
    Answered();
}

void ReplyPath::Answered()
{
    if (fCounted.exchange(false))
        fConnection->RequestAnswered();
}

bool ReplyPath::IsWaiting() const
{
    return fWantsReply && !fReplied.load();
}

status_t ReplyPath::Reply(const BMessage& reply)
{
    if (!fWantsReply)
        return B_BAD_REPLY;
    if (fReplied.exchange(true))
        return B_DUPLICATE_REPLY;
    status_t status = fConnection->Send(reply, fSerial, kFrameIsReply, fOnRing);
    // Nothing went out (a reply too large to encode, say): the sender still
    // waits, so it may be answered again, and at worst gets B_NO_REPLY.
    if (status == B_BAD_VALUE || status == B_MESSAGE_TOO_LARGE)
        fReplied.store(false);
    else
        Answered();
    return status;
}

void ReplyPath::Abandon()
{
    if (fWantsReply && !fReplied.exchange(true))
        fConnection->Send(BMessage(B_NO_REPLY), fSerial, kFrameIsReply, fOnRing);
    Answered();
}

}  // namespace kit
