// Sends keys to the front end through the kit's messenger, each as a
// one-way message whose `what` is the key's code. Long-running sources
// keep going while the front end is away: keys pressed meanwhile are
// dropped, and the outage and the return are each said once on stderr.
// Used from the loop's thread only.
#pragma once

#include "RemoteKey.h"

#include <Messenger.h>
#include <SupportDefs.h>

#include <string>

namespace remote {

// A short description of a kit status for messages.
std::string StatusText(status_t status);

// How long one key may wait for a front end that is not reading, so a hung
// front end cannot stall the remote: the key is then dropped.
inline constexpr bigtime_t kKeyDeliveryTimeout = 1000000;

// Sends one key as a one-way message.
status_t SendKey(const BMessenger& messenger, RemoteKey key);

class FrontEndLink {
public:
    FrontEndLink();

    // Says once that the front end is not running yet, if it is not.
    void AnnounceIfAbsent();
    // Sends the key, or drops it while the front end is away.
    void Send(RemoteKey key);

private:
    void ReportAbsent(status_t status);

    BMessenger fMessenger;
    bool fAbsentReported = false;
    uint32 fDropped = 0;   // keys dropped in this outage
};

}  // namespace remote
