#include "PlayerApp.h"

#include "RequestTable.h"

#include <QuorvantProtocol.h>

#include <Message.h>

namespace player {

PlayerApp::PlayerApp()
    : BApplication(quorvant::kPlayerSignature)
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
    BMessage reply;
    AnswerRequest(*message, *fBackend, &reply);
    if (!message->IsSourceWaiting())
        return;
    if (const status_t status = message->SendReply(&reply); status != B_OK) {
        // A title too large for one frame still gets an answer.
        BMessage refusal(B_REPLY);
        refusal.AddInt32(quorvant::kFieldError, status);
        message->SendReply(&refusal);
    }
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
