// Decoding of the HDMI-CEC messages a TV sends the box (struct cec_msg, as
// CEC_RECEIVE gives them): which remote button was pressed or released,
// and which requests the box must answer itself, the kernel's CEC
// framework leaving those to the program that follows the adapter. The
// TV repeats a held button's User Control Pressed and ends it with User
// Control Released; CecKeyTracker turns that into presses and repeat
// counts. Pure; time is passed in. Any thread (a tracker: one thread).
#pragma once

#include "RemoteAction.h"

#include <SupportDefs.h>
#include <linux/cec.h>

#include <array>
#include <optional>

namespace remote {

struct CecInput {
    enum class Kind {
        Ignore,    // nothing to do: a broadcast, a transmit's result, malformed
        Pressed,   // uiCommand was pressed (or is still held)
        Released,  // the button held was let go
        Answer,    // send answer back
    };
    Kind kind = Kind::Ignore;
    uint8 uiCommand = 0;
    std::array<uint8, 4> answer {};
    size_t answerLength = 0;
};

CecInput DecodeCecMessage(const cec_msg& message);

// What a CEC UI command does: one of the four keys, a transport or volume
// command for the player, or nothing.
std::optional<RemoteAction> ActionForUiCommand(uint8 uiCommand);

class CecKeyTracker {
public:
    // A TV repeats a held button well within this; a press neither
    // repeated nor released for longer counts as released, so a lost
    // Released cannot turn the next press into a repeat.
    static constexpr bigtime_t kHoldTimeout = 550000;

    struct Action {
        RemoteAction action;
        uint32 repeat;  // 0 for a press, n for the n-th repeat since it
    };

    // What to pass on for a User Control Pressed, if the command is one
    // of ours.
    std::optional<Action> Pressed(uint8 uiCommand, bigtime_t now);
    void Released() { fHeld.reset(); }

private:
    std::optional<uint8> fHeld;
    uint32 fRepeats = 0;
    bigtime_t fLastAt = 0;
};

}  // namespace remote
