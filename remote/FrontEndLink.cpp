#include "FrontEndLink.h"

#include "Say.h"

#include <Message.h>
#include <QuorvantProtocol.h>

namespace remote {

std::string StatusText(status_t status)
{
    switch (status) {
    case B_OK:
        return "no error";
    case B_BAD_PORT_ID:
        return "not running";
    case B_PERMISSION_DENIED:
        return "permission denied";
    case B_TIMED_OUT:
        return "no answer in time";
    case B_BAD_VALUE:
        return "bad address";
    case B_NO_MEMORY:
        return "out of memory";
    case B_IO_ERROR:
        return "connection closed before the key was taken";
    case B_BUSY:
        return "its window's queue is full; send the key again";
    default:
        return "error " + std::to_string(status);
    }
}

status_t SendKey(const BMessenger& messenger, RemoteKey key, bigtime_t receiptTimeout,
    bool whenHandled)
{
    BMessage message(KeyCode(key));
    if (whenHandled)
        message.AddBool(B_REPLY_WHEN_HANDLED, true);
    BMessage receipt;
    // The front end never answers keys itself: the platform's B_NO_REPLY
    // comes once the window's queue has taken the key, B_MESSAGE_REFUSED
    // when that queue was full and the key is lost.
    const status_t status
        = messenger.SendMessage(&message, &receipt, kKeyDeliveryTimeout, receiptTimeout);
    if (status == B_OK && receipt.what == B_MESSAGE_REFUSED)
        return B_BUSY;
    return status;
}

FrontEndLink::FrontEndLink(bigtime_t receiptTimeout)
    : fMessenger(quorvant::kFrontEndSignature), fReceiptTimeout(receiptTimeout), fReport(Say)
{
}

void FrontEndLink::AnnounceIfAbsent()
{
    // Opens the outage without counting a drop, so the first key that gets through may report 0
    // keys dropped.
    if (!fMessenger.IsValid())
        ReportAbsent(B_BAD_PORT_ID);
}

bool FrontEndLink::SendStep(RemoteKey key)
{
    const status_t status = SendKey(fMessenger, key, kStepReceiptTimeout, true);
    // Taken but not handled in time: the window is busy, not gone.
    return status == B_TIMED_OUT ? false : Sent(status);
}

bool FrontEndLink::Send(RemoteKey key)
{
    return Sent(SendKey(fMessenger, key, fReceiptTimeout));
}

bool FrontEndLink::Sent(status_t status)
{
    if (status != B_OK) {
        ReportAbsent(status);
        fDropped++;
        return false;
    }
    if (!fReport.IsDown()) {
        fReport.Up({});
        return true;
    }
    fReport.Up("the front end is running; sending keys again (" + std::to_string(fDropped)
        + (fDropped == 1 ? " key" : " keys") + " dropped)");
    fDropped = 0;
    return true;
}

void FrontEndLink::ReportAbsent(status_t status)
{
    // One outage, whatever its failures: only its start is news.
    if (fReport.IsDown())
        return;
    if (status == B_BAD_PORT_ID) {
        fReport.Down("the front end (" + std::string(quorvant::kFrontEndSignature)
            + ") is not running; keys are dropped until it starts");
    } else {
        fReport.Down("cannot reach the front end (" + StatusText(status)
            + "); keys are dropped until it answers");
    }
}

}  // namespace remote
