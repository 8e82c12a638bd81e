#include "PlayerApp.h"

#include "RequestTable.h"

#include <QuorvantProtocol.h>

#include <Message.h>

namespace player {

namespace {
// Well inside the largest frame the kit carries.
constexpr ssize_t kLargestReply = 512 * 1024;
}  // namespace

PlayerApp::PlayerApp(status_t* error) : BApplication(quorvant::kPlayerSignature, error)
{
}

void PlayerApp::SetBackend(std::unique_ptr<PlayerBackend> backend)
{
    fBackend = std::move(backend);
}

void PlayerApp::MessageReceived(BMessage* message)
{
    if (!fBackend) {
        BApplication::MessageReceived(message);
        return;
    }
    BMessage& reply = fReply;
    AnswerRequest(*message, *fBackend, &reply, &fScratch);
    if (!message->IsSourceWaiting())
        return;
    // A request is answered once: a reply the kit could not carry (a title
    // of megabytes) would leave the sender waiting, so it is refused here.
    if (reply.FlattenedSize() > kLargestReply) {
        reply.MakeEmpty();
        reply.what = B_REPLY;
        reply.AddInt32(quorvant::kFieldError, B_MESSAGE_TOO_LARGE);
    }
    message->SendReply(&reply);
}

bigtime_t PlayerApp::NextDeadline() const
{
    return fBackend ? fBackend->NextDeadline() : B_INFINITE_TIMEOUT;
}

void PlayerApp::TimerExpired(bigtime_t now)
{
    if (fBackend)
        fBackend->TimerExpired(now);
}

}  // namespace player
