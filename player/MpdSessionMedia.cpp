// The MPD session's play/pause toggle and volume commands. MPD keeps the
// volume itself (when its output has a mixer); the session keeps only the
// level a mute put aside. MPD thread only.
#include "MpdSession.h"

#include "MpdConnection.h"

#include <mpd/client.h>

namespace player {

namespace {

// MPD's state and volume (-1 without a mixer), or false when the status
// could not be read.
bool ReadStatus(mpd_connection* c, mpd_state* state, int* volume)
{
    mpd_status* status = mpd_run_status(c);
    if (status == nullptr)
        return false;
    *state = mpd_status_get_state(status);
    *volume = mpd_status_get_volume(status);
    mpd_status_free(status);
    return true;
}

}  // namespace

status_t MpdSession::ExecuteMedia(MpdConnection& connection, const MpdCommand& command)
{
    mpd_connection* c = connection.Get();
    mpd_state state = MPD_STATE_UNKNOWN;
    int volume = -1;
    if (!ReadStatus(c, &state, &volume))
        return Failed(connection);

    if (command.kind == MpdCommand::Kind::Toggle) {
        // MPD's own toggle does nothing while stopped; a remote's play/pause
        // is expected to start playing then.
        const bool done = state == MPD_STATE_PLAY ? mpd_run_pause(c, true) : mpd_run_play(c);
        return done ? B_OK : Failed(connection);
    }

    bool done = false;
    switch (command.volume) {
    case VolumeChange::Up:
        done = mpd_run_change_volume(c, kVolumeStep);
        break;
    case VolumeChange::Down:
        done = mpd_run_change_volume(c, -kVolumeStep);
        break;
    case VolumeChange::Set:
        done = mpd_run_set_volume(c, unsigned(command.position));
        break;
    case VolumeChange::Mute:
        if (volume < 0)
            return B_NOT_ALLOWED;  // no mixer: nothing to mute
        fVolume.Follow(volume);
        done = mpd_run_set_volume(c, unsigned(fVolume.Apply(VolumeChange::Mute, 0)));
        break;
    }
    if (!done)
        return Failed(connection);
    if (!ReadStatus(c, &state, &volume))
        return Failed(connection);
    if (command.volume != VolumeChange::Mute)
        fVolume.Follow(volume < 0 ? 0 : volume);
    if (command.level)
        command.level->store(volume);
    return B_OK;
}

}  // namespace player
