// The player backed by a real MPD. Counts and titles come from the queue
// mirror, so they never wait on MPD; commands go to the MPD thread and are
// waited for at most a command limit (2 s by default), after which the
// reply says B_TIMED_OUT even though MPD may still carry the command out;
// a termination signal ends the wait at once (B_CANCELED).
// While MPD is not connected every request fails with B_NO_INIT at once,
// and once the session knows why, the source is away with a line saying so.
//
// Application thread only (the MPD thread lives inside the session).
#pragma once

#include "MpdSession.h"
#include "PlayerBackend.h"
#include "QueueMirror.h"

namespace player {

class MpdPlayer final : public PlayerBackend {
public:
    struct Options {
        MpdSession::Timing timing;
        bigtime_t commandLimit = 2000000;
    };

    MpdPlayer(MpdAddress address, const Options& options);
    explicit MpdPlayer(MpdAddress address) : MpdPlayer(std::move(address), Options()) {}

    status_t Count(int32* count) const override;
    status_t Title(int32 index, std::string* title) const override;
    status_t CurrentTitle(std::string* title) const override;
    status_t Play(int32 index) override;
    status_t RemoveCurrent() override;
    status_t Command(Transport command) override;
    status_t Toggle() override;
    status_t Volume(VolumeChange change, int32 set, int32* level) override;
    bool SourceAway(std::string* line) const override;

    const QueueMirror& Mirror() const { return fMirror; }

private:
    status_t RunAndWait(const MpdCommand& command);

    QueueMirror fMirror;
    bigtime_t fCommandLimit;
    MpdSession fSession;  // after the mirror it writes to
};

}  // namespace player
