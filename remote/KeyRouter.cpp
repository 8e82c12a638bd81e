#include "KeyRouter.h"

namespace remote {

void KeyRouter::Key(RemoteKey key, uint32 repeat, bigtime_t now)
{
    if (repeat == 0)
        fHold.Pressed(key, now);
    else if (!fHold.Repeated(key, now))
        return;  // the hold steps by itself now; the repeat only kept it alive
    if (!fFilter.Pass(key, repeat, now))
        return;
    if (IsStepKey(key))
        Step(key);
    else
        fLink.Send(key);
}

void KeyRouter::Command(const PlayerCommand& command, uint32 repeat, bigtime_t now)
{
    if (repeat == 0)
        fHold.Stop();
    if (fFilter.Pass(command, repeat, now))
        fPlayer.Send(command);
}

void KeyRouter::Released(const RemoteAction& action, bigtime_t)
{
    if (const auto* key = std::get_if<RemoteKey>(&action))
        fHold.Released(*key);
}

void KeyRouter::TimeReached(bigtime_t now)
{
    if (const std::optional<RemoteKey> key = fHold.Due(now))
        Step(*key);
}

// Each step waits until the window has handled it, so a hold never runs
// ahead of the window. A step not taken, or not handled within a second,
// ends the hold: stepping on would only pile more onto a front end that
// is not keeping up, or is not there.
void KeyRouter::Step(RemoteKey key)
{
    if (fLink.SendStep(key))
        fHold.Stepped(system_time());
    else
        fHold.Stop();
}

}  // namespace remote
