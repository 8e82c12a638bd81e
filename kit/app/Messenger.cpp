// BMessenger: sends to the application serving a signature. The socket path
// is resolved from the environment on every send (cheap string work) and
// keys the calling thread's connection cache, so messengers made per
// request share one connection.
//
// A cached connection whose peer has closed gives EPIPE on write: the
// frame is sent once more on a fresh connection (the peer cannot have seen
// it). An end of file while waiting for a reply is an error and is never
// resent, since the peer may have acted on the request. After a reply
// timeout the connection is kept with that reply owed, and sends to the
// same signature from this thread fail at once with B_TIMED_OUT until it
// arrives (see ClientConnection.h). A peer that closes on the ring offer
// is reconnected to once, without it. Once the application is asked to quit (Quit, SIGINT,
// SIGTERM) every send fails with B_CANCELED, and a send already waiting
// returns so, whatever its timeouts.
#include <Messenger.h>

#include <Application.h>
#include <Message.h>

#include "internal/ClientConnection.h"
#include "internal/MessageCodec.h"
#include "internal/RuntimeDir.h"
#include "internal/Socket.h"
#include "internal/ThreadState.h"
#include "internal/Wire.h"

namespace {

// Whether path is served by the loop of the calling thread: the thread that
// made the application before its loop starts, the loop thread after.
bool SendsToItself(const std::string& path)
{
    if (path != kit::SocketServedByThisThread())
        return false;
    return be_app == nullptr || be_app->Thread() < 0 || be_app->IsRunningOnLooperThread();
}

// Connects (or reuses) and writes frame; on success *out is the connection
// the frame went out on.
status_t Deliver(const std::string& path, std::string& frame, bool wantsReply, bigtime_t timeout,
    kit::ClientConnection** out, uint32* serial)
{
    kit::ConnectionCache& cache = kit::ConnectionCache::ForThisThread();
    for (int attempt = 0; attempt < 2; attempt++) {
        kit::ClientConnection* connection = cache.Find(path);
        bool fresh = connection == nullptr;
        if (fresh) {
            std::unique_ptr<kit::ClientConnection> opened;
            status_t status
                = kit::ClientConnection::OpenChecked(path, &opened, kit::DeadlineAfter(timeout));
            if (status != B_OK)
                return status;
            if (cache.RefusesRing(path))
                opened->SkipRingOffer();
            connection = cache.Add(path, std::move(opened));
        }
        status_t status = connection->Send(frame, wantsReply, timeout, serial);
        if (status == B_OK) {
            *out = connection;
            return B_OK;
        }
        // The peer has not answered an earlier request yet: nothing went out.
        if (status == B_WOULD_BLOCK)
            return B_TIMED_OUT;
        if (status == B_BAD_PORT_ID && connection->OfferUnanswered())
            cache.MarkRingRefused(path);
        cache.Drop(path);
        if (status != B_BAD_PORT_ID || fresh)
            return status == B_BAD_PORT_ID ? B_IO_ERROR : status;
    }
    return B_IO_ERROR;
}

status_t Send(const std::string& signature, const BMessage& message, BMessage* reply,
    bigtime_t deliveryTimeout, bigtime_t replyTimeout)
{
    // Once the application is asked to quit nothing may wait any more.
    if (kit::Quitting())
        return B_CANCELED;
    thread_local std::string path;
    status_t status = kit::SocketPathUnchecked(signature.c_str(), &path);
    if (status != B_OK)
        return status;
    if (reply != nullptr && SendsToItself(path))
        return B_MESSAGE_TO_SELF;

    thread_local std::string frame;
    frame.clear();
    uint32 flags = reply != nullptr ? kit::kFrameWantsReply : 0;
    status = kit::AppendFrame(frame, message, 0, flags);
    if (status != B_OK)
        return status;

    kit::ClientConnection* connection = nullptr;
    uint32 serial = 0;
    status = Deliver(path, frame, reply != nullptr, deliveryTimeout, &connection, &serial);
    if (status != B_OK || reply == nullptr)
        return status;
    status = connection->ReadReply(serial, replyTimeout, reply);
    if (status != B_OK && status != B_TIMED_OUT) {
        kit::ConnectionCache& cache = kit::ConnectionCache::ForThisThread();
        if (status == B_IO_ERROR && connection->OfferUnanswered())
            cache.MarkRingRefused(path);
        cache.Drop(path);
    }
    return status;
}

void ClearReply(BMessage* reply)
{
    if (reply != nullptr) {
        reply->MakeEmpty();
        reply->what = 0;
    }
}

}  // namespace

BMessenger::BMessenger() = default;

BMessenger::BMessenger(const char* signature, team_id, status_t* result)
    : fSignature(signature != nullptr ? signature : "")
{
    if (result != nullptr) {
        std::string name;
        *result = kit::SocketNameFor(fSignature.c_str(), &name);
    }
}

BMessenger::~BMessenger() = default;

bool BMessenger::IsValid() const
{
    std::string path;
    if (kit::SocketPathUnchecked(fSignature.c_str(), &path) != B_OK)
        return false;
    kit::ConnectionCache& cache = kit::ConnectionCache::ForThisThread();
    kit::ClientConnection* connection = cache.Find(path);
    if (connection != nullptr && connection->PeerStillThere())
        return true;
    std::unique_ptr<kit::ClientConnection> opened;
    if (kit::ClientConnection::OpenChecked(path, &opened) != B_OK) {
        cache.Drop(path);
        return false;
    }
    cache.Add(path, std::move(opened));
    return true;
}

const char* BMessenger::Signature() const
{
    return fSignature.c_str();
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
    BMessage message(command);
    return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler*, bigtime_t timeout) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return Send(fSignature, *message, nullptr, timeout, B_INFINITE_TIMEOUT);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
    BMessage message(command);
    return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t deliveryTimeout,
    bigtime_t replyTimeout) const
{
    if (reply == nullptr)
        return message == nullptr ? B_BAD_VALUE
                                  : Send(fSignature, *message, nullptr, deliveryTimeout, 0);
    ClearReply(reply);
    if (message == nullptr)
        return B_BAD_VALUE;
    status_t status = Send(fSignature, *message, reply, deliveryTimeout, replyTimeout);
    if (status != B_OK)
        ClearReply(reply);
    return status;
}
