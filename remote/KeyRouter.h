// Joins a source to the front end and the player: each decoded press or
// repeat goes through the repeat filter, and what passes is sent, a key to
// the front end, a player command straight to the player. Loop thread only.
#pragma once

#include "FrontEndLink.h"
#include "KeySink.h"
#include "PlayerLink.h"
#include "RepeatFilter.h"

namespace remote {

class KeyRouter : public KeySink {
public:
    KeyRouter(FrontEndLink& link, PlayerLink& player, bool skipFirstRepeat)
        : fLink(link), fPlayer(player), fFilter(skipFirstRepeat)
    {
    }

    void Key(RemoteKey key, uint32 repeat, bigtime_t now) override
    {
        if (fFilter.Pass(key, repeat, now))
            fLink.Send(key);
    }

    void Command(const PlayerCommand& command, uint32 repeat, bigtime_t now) override
    {
        if (fFilter.Pass(command, repeat, now))
            fPlayer.Send(command);
    }

private:
    FrontEndLink& fLink;
    PlayerLink& fPlayer;
    RepeatFilter fFilter;
};

}  // namespace remote
