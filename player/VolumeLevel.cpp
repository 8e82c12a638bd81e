/*
 * Clamps each level before storing it, so a mute can only put aside a level already in range.
 */
#include "VolumeLevel.h"

#include <QuorvantProtocol.h>

#include <algorithm>

namespace player {

namespace {

int32 Clamped(int32 level)
{
    return std::clamp(level, int32(0), quorvant::kVolumeMax);
}

}  // namespace

VolumeLevel::VolumeLevel(int32 level) : fLevel(Clamped(level))
{
}

int32 VolumeLevel::Apply(VolumeChange change, int32 set)
{
    if (change == VolumeChange::Mute) {
        if (fLevel > 0) {
            fMutedFrom = fLevel;
            fLevel = 0;
        } else if (fMutedFrom >= 0) {
            fLevel = fMutedFrom;
            fMutedFrom = -1;
        }
        return fLevel;
    }
    const int32 step = change == VolumeChange::Up ? kVolumeStep : -kVolumeStep;
    // After a mute at 70, Up counts from 0, not from 70, and the 70 is then forgotten.
    fLevel = Clamped(change == VolumeChange::Set ? set : fLevel + step);
    fMutedFrom = -1;
    return fLevel;
}

void VolumeLevel::Follow(int32 level)
{
    fLevel = Clamped(level);
    // Following a 0 keeps the level put aside, so a later unmute can still restore it.
    if (fLevel != 0)
        fMutedFrom = -1;
}

}  // namespace player
