/*
 * Sends one command to the player, waits for the answer and boils delivery failures and refusals
 * down to a single status. PlayerLink does this over one messenger and feeds each outcome to its
 * outage report, while SendPlayerCommand leaves all reporting to its caller.
 */
#include "PlayerLink.h"

#include "FrontEndLink.h"
#include "Say.h"

#include <Message.h>
#include <QuorvantProtocol.h>

namespace remote {

status_t SendPlayerCommand(const BMessenger& messenger, const PlayerCommand& command, int32* level)
{
    *level = -1;
    BMessage request = PlayerRequest(command);
    BMessage reply;
    const status_t status
        = messenger.SendMessage(&request, &reply, kPlayerDeliveryTimeout, kPlayerReplyTimeout);
    if (status != B_OK)
        return status;
    // Both replies mean that nobody handled the message, so they share one status and one text.
    if (reply.what == B_MESSAGE_NOT_UNDERSTOOD || reply.what == B_NO_REPLY)
        return B_MESSAGE_NOT_UNDERSTOOD;
    int32 error = B_OK;
    // The presence of the error field marks a refusal, whatever it holds; a B_OK inside it becomes
    // B_ERROR so that the caller cannot take it for success.
    if (reply.FindInt32(quorvant::kFieldError, &error) == B_OK)
        return error == B_OK ? B_ERROR : error;
    // A reply without a volume is still a success.
    if (reply.FindInt32(quorvant::kFieldVolume, level) != B_OK)
        *level = -1;
    return B_OK;
}

std::string PlayerRefusalText(status_t status)
{
    switch (status) {
    case B_NOT_ALLOWED:
        return "it cannot do that";
    case B_NO_INIT:
        return "its music source is not reachable";
    case B_MESSAGE_NOT_UNDERSTOOD:
        return "it does not know this command; is it an older quorvant-player?";
    case B_BAD_VALUE:
        return "the level must be from 0 to 100";
    case B_BAD_INDEX:
        return "there is nothing to play";
    case B_TIMED_OUT:
        return "no answer in time; it may be stuck";
    default:
        return StatusText(status);
    }
}

PlayerLink::PlayerLink() : fMessenger(quorvant::kPlayerSignature), fReport(Say)
{
}

void PlayerLink::Send(const PlayerCommand& command)
{
    int32 level = -1;
    const status_t status = SendPlayerCommand(fMessenger, command, &level);
    if (status == B_OK) {
        fReport.Up(fReport.IsDown() ? "the player takes commands again" : "");
        return;
    }
    // Each kind of failure is a run of its own, said once.
    if (status == B_BAD_PORT_ID) {
        fReport.Down("the player (" + std::string(quorvant::kPlayerSignature)
                + ") is not running; its commands are dropped until it starts",
            status);
    } else {
        fReport.Down("the player did not take '" + CommandName(command) + "' ("
                + PlayerRefusalText(status) + ")",
            status);
    }
}

}  // namespace remote
