// Replies travel back on the connection the request came in on.
#include "internal/ReplyPath.h"

#include "internal/ServerConnection.h"
#include "internal/Wire.h"

namespace kit {

ReplyPath::ReplyPath(std::shared_ptr<ServerConnection> connection, uint32 serial, bool wantsReply)
    : fConnection(std::move(connection)), fSerial(serial), fWantsReply(wantsReply)
{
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
    return fConnection->Send(reply, fSerial, kFrameIsReply);
}

void ReplyPath::Abandon()
{
    if (fWantsReply && !fReplied.exchange(true))
        fConnection->Send(BMessage(B_NO_REPLY), fSerial, kFrameIsReply);
}

}  // namespace kit
