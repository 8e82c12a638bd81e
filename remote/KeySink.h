// Where an event source hands each decoded press or repeat; the key router
// (repeat filter, then the front end or the player) is the one in use.
// Loop thread only.
#pragma once

#include "RemoteAction.h"

#include <SupportDefs.h>

namespace remote {

class KeySink {
public:
    virtual ~KeySink() = default;
    // repeat is 0 for a press, n for the n-th repeat since it.
    virtual void Key(RemoteKey key, uint32 repeat, bigtime_t now) = 0;
    // A button bound to one of the player's own commands; repeat as above.
    virtual void Command(const PlayerCommand& /*command*/, uint32 /*repeat*/, bigtime_t /*now*/) {}

    // The button bound to action went up. Only sources that see releases
    // (evdev, CEC) call it; a held Up or Down steps until then.
    virtual void Released(const RemoteAction& /*action*/, bigtime_t /*now*/) {}
    // Every button is up: the source lost its device or connection, or
    // saw a release that names no button (CEC's).
    virtual void ReleasedAll() {}

    void Act(const RemoteAction& action, uint32 repeat, bigtime_t now)
    {
        if (const auto* key = std::get_if<RemoteKey>(&action))
            Key(*key, repeat, now);
        else
            Command(std::get<PlayerCommand>(action), repeat, now);
    }
};

}  // namespace remote
