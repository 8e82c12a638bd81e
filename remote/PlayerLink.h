// Sends the player's own commands straight to the player (its signature,
// not the front end's), so they work whether the window is shown or not
// and never disturb it. Each command waits for the player's reply, which
// says whether it was carried out. Long-running sources keep going while
// the player is away or refuses: the outage and each run of refusals are
// said once on stderr. Used from the loop's thread only.
#pragma once

#include "PlayerCommand.h"

#include <Messenger.h>
#include <OutageReport.h>
#include <SupportDefs.h>

#include <string>

namespace remote {

// How long a command may take to be written and answered. Together under
// two seconds, so a stopped player costs a command at most that; MPD's own
// limit on a command is longer, and a command answered late may still
// have happened.
inline constexpr bigtime_t kPlayerDeliveryTimeout = 400000;
inline constexpr bigtime_t kPlayerReplyTimeout = 1400000;

// Sends the command and reads the reply. B_OK when the player carried it
// out; B_BAD_PORT_ID when no player runs; B_TIMED_OUT when it did not
// answer in time; B_IO_ERROR when it closed the connection first;
// otherwise the player's refusal (B_NOT_ALLOWED: it cannot do that;
// B_NO_INIT: its music source is away; B_MESSAGE_NOT_UNDERSTOOD: it does
// not know the command). *level is the volume the player reports after a
// volume command, or -1.
status_t SendPlayerCommand(const BMessenger& messenger, const PlayerCommand& command, int32* level);

// Why the player did not take a command, for messages.
std::string PlayerRefusalText(status_t status);

class PlayerLink {
public:
    PlayerLink();

    // Sends the command; a failure is reported, then the next ones of the
    // same kind are dropped quietly until one goes through.
    void Send(const PlayerCommand& command);

private:
    BMessenger fMessenger;
    kit::OutageReport fReport;
};

}  // namespace remote
