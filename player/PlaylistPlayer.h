// The in-memory player on a playlist file that is looked at again once a
// second: while the file is gone (or no longer one that can be read) the
// source is away, with a line naming the file; when it is back it is read
// again and played from its first entry. A file that stays is not re-read,
// so the current entry survives. What happens is said on stderr once per
// change.
//
// Application thread only; time comes from the clock it is given.
#pragma once

#include "DemoPlayer.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace player {

class PlaylistPlayer final : public PlayerBackend {
public:
    using Sink = std::function<void(const std::string& line)>;

    // titles: the file's, as read at start. Lines go to say (stderr when
    // none is given).
    PlaylistPlayer(std::string path, std::vector<std::string> titles, bigtime_t advancePeriod,
        DemoPlayer::Clock clock = system_time, Sink say = {});

    status_t Count(int32* count) const override;
    status_t Title(int32 index, std::string* title) const override;
    status_t CurrentTitle(std::string* title) const override;
    status_t Play(int32 index) override;
    status_t RemoveCurrent() override;
    status_t Command(Transport command) override;
    status_t Toggle() override;
    status_t Volume(VolumeChange change, int32 set, int32* level) override;
    bool SourceAway(std::string* line) const override;

    bigtime_t NextDeadline() const override;
    void TimerExpired(bigtime_t now) override;

    static constexpr bigtime_t kCheckPeriod = 1000000;

private:
    void Check();

    const std::string fPath;
    const bigtime_t fAdvancePeriod;
    const DemoPlayer::Clock fClock;
    const Sink fSay;
    std::optional<DemoPlayer> fPlayer;  // empty while the file is away
    std::string fAwayLine;
    bigtime_t fNextCheck;
};

}  // namespace player
