// Sends keys to the front end through the kit's messenger, each as a
// message whose `what` is the key's code. Each send asks for a reply, and
// the platform's receipt for an unanswered message is enough: it says the
// front end took the key, where a one-way send would only say it was
// written to a socket that may be closed unread. Long-running sources keep
// going while the front end is away: keys pressed meanwhile are dropped,
// and the outage and the return are each said once on stderr.
// Used from the loop's thread only.
#pragma once

#include "RemoteKey.h"

#include <Messenger.h>
#include <OutageReport.h>
#include <SupportDefs.h>

#include <string>

namespace remote {

// A short description of a kit status for messages.
std::string StatusText(status_t status);

// How long one key may wait for a front end that is not reading, so a hung
// front end cannot stall the remote: the key is then dropped.
inline constexpr bigtime_t kKeyDeliveryTimeout = 1000000;
// How long a key waits for the front end's receipt. The front end's
// application thread takes a key and hands it to the window at once, so a
// live front end answers in well under a millisecond even while its window
// waits on the player. `send` can afford to be patient; a held button
// cannot, or a stuck front end would hold the whole loop. A key given up on
// is already in the front end's socket: if the front end wakes, it may
// still act on it; keys pressed before its receipt comes are dropped.
inline constexpr bigtime_t kSendReceiptTimeout = 2000000;
inline constexpr bigtime_t kStreamReceiptTimeout = 500000;
// A step of a held key waits until the window has handled it, so a hold
// runs no faster than the window keeps up (a step at the top level
// rebuilds the playlist); one that takes longer than this ends the hold.
inline constexpr bigtime_t kStepReceiptTimeout = 1000000;

// Sends one key and waits for its receipt. B_OK when the front end took it;
// B_BAD_PORT_ID when none runs; B_TIMED_OUT when it did not answer in time
// (and until it answers that key, so a stuck front end costs one timeout);
// B_IO_ERROR when it closed the connection without taking the key; B_BUSY
// when it refused the key (its window's queue was full).
// With whenHandled, the receipt comes only once the window has handled the
// key, not when its queue took it.
status_t SendKey(const BMessenger& messenger, RemoteKey key, bigtime_t receiptTimeout,
    bool whenHandled = false);

class FrontEndLink {
public:
    explicit FrontEndLink(bigtime_t receiptTimeout = kStreamReceiptTimeout);

    // Says once that the front end is not running yet, if it is not.
    void AnnounceIfAbsent();
    // Sends the key, or drops it while the front end is away; true when the
    // front end took it.
    bool Send(RemoteKey key);
    // A step of a held key: true once the window has handled it. False when
    // the front end is away (said as for Send) or did not handle it in time.
    bool SendStep(RemoteKey key);

private:
    bool Sent(status_t status);
    void ReportAbsent(status_t status);

    BMessenger fMessenger;
    bigtime_t fReceiptTimeout;
    kit::OutageReport fReport;
    uint32 fDropped = 0;  // keys dropped in this outage
};

}  // namespace remote
