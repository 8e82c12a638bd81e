// BHandler: a named receiver of messages attached to one looper.
#include <Handler.h>

#include <Looper.h>
#include <Message.h>

// Keeps a name, answers waiting senders by default and leaves its looper when destroyed.
BHandler::BHandler(const char* name) : fName(name != nullptr ? name : "")
{
}

BHandler::~BHandler()
{
    // When a looper is its own handler, its BLooper part is already destroyed here and must not be
    // called.
    if (fLooper != nullptr && fLooper != this)
        fLooper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message)
{
    if (message != nullptr && message->IsSourceWaiting())
        message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

BLooper* BHandler::Looper() const
{
    return fLooper;
}

const char* BHandler::Name() const
{
    return fName.c_str();
}

void BHandler::SetName(const char* name)
{
    fName = name != nullptr ? name : "";
}
