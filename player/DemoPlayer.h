// An in-memory player: a list of titles, a current entry and a playback
// state. While playing, it moves on to the next entry every advance period,
// wrapping at the end, so a front end sees its title change by itself.
// Previous and next wrap around as well; play, pause, stop and toggle
// change only the state (pause is pause-on; play resumes). The volume is a
// number kept here, 100 at the start. Removing the current entry
// makes the one after it current (the first, when it was the last); an
// empty list has no current entry.
//
// Application thread only; time comes from the clock it is given.
#pragma once

#include "PlayerBackend.h"
#include "VolumeLevel.h"

#include <functional>
#include <string>
#include <vector>

namespace player {

class DemoPlayer final : public PlayerBackend {
public:
    enum class State { Stopped, Playing, Paused };
    using Clock = std::function<bigtime_t()>;

    // advancePeriod <= 0 turns the auto-advance off.
    DemoPlayer(std::vector<std::string> titles, bigtime_t advancePeriod, Clock clock = system_time);

    status_t Count(int32* count) const override;
    status_t Title(int32 index, std::string* title) const override;
    status_t CurrentTitle(std::string* title) const override;
    status_t Play(int32 index) override;
    status_t RemoveCurrent() override;
    status_t Command(Transport command) override;
    status_t Toggle() override;
    status_t Volume(VolumeChange change, int32 set, int32* level) override;

    bigtime_t NextDeadline() const override;
    void TimerExpired(bigtime_t now) override;

    State PlaybackState() const { return fState; }
    // -1 when the list is empty.
    int32 CurrentIndex() const { return fCurrent; }
    int32 VolumeNow() const { return fVolume.Level(); }

private:
    bool HasEntry(int32 index) const;
    void MoveBy(int32 step);
    void RestartAdvance();

    std::vector<std::string> fTitles;
    int32 fCurrent = -1;
    State fState = State::Playing;
    VolumeLevel fVolume { 100 };
    bigtime_t fAdvancePeriod;
    bigtime_t fAdvanceDue = B_INFINITE_TIMEOUT;
    Clock fClock;
};

}  // namespace player
