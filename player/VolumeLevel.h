// A volume level from 0 to 100 and the level a mute put aside, for a player
// that keeps its own number (the demo and playlist players) and for
// working out what a mute means on one that keeps it elsewhere (MPD).
// Owned by one thread.
#pragma once

#include "PlayerBackend.h"

namespace player {

class VolumeLevel {
public:
    explicit VolumeLevel(int32 level);

    // The level after the change; set is the level VolumeChange::Set asks
    // for (0..100). Mute at a level above 0 puts that level aside and goes
    // to 0; at 0 it brings the level put aside back, or stays at 0 when
    // there is none.
    int32 Apply(VolumeChange change, int32 set);
    // Takes over a level changed elsewhere; a level other than 0 ends a
    // mute, so the level put aside is forgotten.
    void Follow(int32 level);
    int32 Level() const { return fLevel; }

private:
    int32 fLevel;
    int32 fMutedFrom = -1;  // -1: nothing put aside
};

}  // namespace player
