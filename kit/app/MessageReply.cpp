// Answering a received message. The reply path travels with the message
// that arrived from another process; copies never carry it, so exactly one
// object can answer, and its destructor answers B_NO_REPLY if nobody did.
#include <Message.h>

#include "internal/MessageImpl.h"
#include "internal/ReplyPath.h"

bool BMessage::IsSourceWaiting() const
{
    return fImpl->replyPath && fImpl->replyPath->IsWaiting();
}

bool BMessage::IsReply() const
{
    return fImpl->isReply;
}

status_t BMessage::SendReply(uint32 command)
{
    BMessage reply(command);
    return SendReply(&reply);
}

status_t BMessage::SendReply(BMessage* reply)
{
    if (reply == nullptr)
        return B_BAD_VALUE;
    if (!fImpl->replyPath)
        return B_BAD_REPLY;
    return fImpl->replyPath->Reply(*reply);
}

void BMessage::HandReplyTo_(BMessage* other)
{
    if (other == this || !fImpl->replyPath)
        return;
    fImpl->replyPath->MarkHandedOn();
    other->SetReplyPath_(std::move(fImpl->replyPath));
    fImpl->replyPath.reset();
}

void BMessage::SetReplyPath_(std::shared_ptr<kit::ReplyPath> path)
{
    if (fImpl->replyPath)
        fImpl->replyPath->Abandon();
    fImpl->replyPath = std::move(path);
}
