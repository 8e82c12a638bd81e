// The player backed by whatever MPRIS media player is on the D-Bus session
// bus (VLC, mpv with mpv-mpris, a browser...). Counts and titles come from
// the mirror, so they never wait on the bus; commands go to the MPRIS
// thread and are waited for at most a command limit (2 s by default), as
// with MPD. A player without a track list shows one entry, its current
// track, and cannot remove it (B_NOT_ALLOWED); so is any transport command
// the player says it cannot do. Play/pause and the volume (MPRIS's 0.0 to
// 1.0 as 0 to 100) go the same way.
//
// Application thread only (the MPRIS thread lives inside the session).
#pragma once

#include "MprisMirror.h"
#include "MprisSession.h"
#include "PlayerBackend.h"

namespace player {

class MprisPlayer final : public PlayerBackend {
public:
    struct Options {
        MprisSession::Timing timing;
        bigtime_t commandLimit = 2500000;
    };

    // name: the part after "org.mpris.MediaPlayer2.", or empty for any.
    MprisPlayer(BusPointer bus, std::string name, const Options& options,
        MprisSession::Sink report = {});

    status_t Count(int32* count) const override;
    status_t Title(int32 index, std::string* title) const override;
    status_t CurrentTitle(std::string* title) const override;
    status_t Play(int32 index) override;
    status_t RemoveCurrent() override;
    status_t Command(Transport command) override;
    status_t Toggle() override;
    status_t Volume(VolumeChange change, int32 set, int32* level) override;
    bool SourceAway(std::string* line) const override;

    const MprisMirror& Mirror() const { return fMirror; }

private:
    status_t RunAndWait(const MpdCommand& command);

    MprisMirror fMirror;
    bigtime_t fCommandLimit;
    MprisSession fSession;  // after the mirror it writes to
};

}  // namespace player
