// Joins a source to the front end and the player: each decoded press or
// repeat goes through the repeat filter, and what passes is sent, a key to
// the front end, a player command straight to the player. A held Up or
// Down speeds up after its first second (HeldKeyPacer), so the router is
// also an event source of the loop, woken when the next step is due.
// Loop thread only.
#pragma once

#include "FrontEndLink.h"
#include "HeldKeyPacer.h"
#include "KeySink.h"
#include "PlayerLink.h"
#include "RepeatFilter.h"
#include "SourceLoop.h"

namespace remote {

struct SourceTraits {
    // lircd's first repeat often comes right after the press.
    bool skipFirstRepeat = false;
    // The source says when a button goes up (evdev, CEC; not lircd).
    bool reportsRelease = false;
};

class KeyRouter : public KeySink, public EventSource {
public:
    KeyRouter(FrontEndLink& link, PlayerLink& player, SourceTraits traits)
        : fLink(link),
          fPlayer(player),
          fFilter(traits.skipFirstRepeat),
          fHold(traits.reportsRelease)
    {
    }

    void Key(RemoteKey key, uint32 repeat, bigtime_t now) override;
    void Command(const PlayerCommand& command, uint32 repeat, bigtime_t now) override;
    void Released(const RemoteAction& action, bigtime_t now) override;
    void ReleasedAll() override { fHold.Stop(); }

    int Fd() const override { return -1; }
    std::optional<bigtime_t> Deadline() const override { return fHold.Deadline(); }
    void Ready(short, bigtime_t) override {}
    void TimeReached(bigtime_t now) override;

private:
    void Step(RemoteKey key);

    FrontEndLink& fLink;
    PlayerLink& fPlayer;
    RepeatFilter fFilter;
    HeldKeyPacer fHold;
};

}  // namespace remote
