/*
 * Keeps the playlist in memory and moves through it on a timer that the caller drives: it waits
 * until NextDeadline, then passes the time to TimerExpired. Whatever changes the entry or the
 * state ends in RestartAdvance, which sets the next deadline. fCurrent is -1 exactly while fTitles
 * is empty and otherwise a valid index.
 */
#include "DemoPlayer.h"

#include <utility>

namespace player {

DemoPlayer::DemoPlayer(std::vector<std::string> titles, bigtime_t advancePeriod, Clock clock)
    : fTitles(std::move(titles)),
      fCurrent(fTitles.empty() ? -1 : 0),
      fAdvancePeriod(advancePeriod),
      fClock(std::move(clock))
{
    // fState starts as Playing, so a non-empty list with a positive period is already due to
    // advance from here.
    RestartAdvance();
}

status_t DemoPlayer::Count(int32* count) const
{
    *count = int32(fTitles.size());
    return B_OK;
}

status_t DemoPlayer::Title(int32 index, std::string* title) const
{
    if (!HasEntry(index))
        return B_BAD_INDEX;
    *title = fTitles[size_t(index)];
    return B_OK;
}

status_t DemoPlayer::CurrentTitle(std::string* title) const
{
    return Title(fCurrent, title);
}

status_t DemoPlayer::Play(int32 index)
{
    if (!HasEntry(index))
        return B_BAD_INDEX;
    fCurrent = index;
    fState = State::Playing;
    RestartAdvance();
    return B_OK;
}

status_t DemoPlayer::RemoveCurrent()
{
    if (!HasEntry(fCurrent))
        return B_BAD_INDEX;
    // Erasing shifts the later titles down, so fCurrent already names the next one. With three
    // titles, removing index 1 leaves 1 on the old third title; removing index 2 leaves it equal
    // to the new size, and it wraps to 0.
    fTitles.erase(fTitles.begin() + fCurrent);
    if (fTitles.empty())
        fCurrent = -1;
    else if (size_t(fCurrent) == fTitles.size())
        fCurrent = 0;
    RestartAdvance();
    return B_OK;
}

status_t DemoPlayer::Command(Transport command)
{
    switch (command) {
    case Transport::Previous:
        MoveBy(-1);
        break;
    case Transport::Next:
        MoveBy(1);
        break;
    case Transport::Play:
        fState = State::Playing;
        break;
    case Transport::Pause:
        fState = State::Paused;
        break;
    case Transport::Stop:
        fState = State::Stopped;
        break;
    }
    RestartAdvance();
    return B_OK;
}

status_t DemoPlayer::Toggle()
{
    return Command(fState == State::Playing ? Transport::Pause : Transport::Play);
}

status_t DemoPlayer::Volume(VolumeChange change, int32 set, int32* level)
{
    *level = fVolume.Apply(change, set);
    return B_OK;
}

bigtime_t DemoPlayer::NextDeadline() const
{
    return fAdvanceDue;
}

void DemoPlayer::TimerExpired(bigtime_t now)
{
    if (now < fAdvanceDue)
        return;
    // The next deadline counts from the clock, not from the missed one, so a late call moves one
    // entry and doesn't catch up.
    MoveBy(1);
    RestartAdvance();
}

bool DemoPlayer::HasEntry(int32 index) const
{
    return index >= 0 && size_t(index) < fTitles.size();
}

void DemoPlayer::MoveBy(int32 step)
{
    if (fTitles.empty())
        return;
    const int32 count = int32(fTitles.size());
    // % keeps the sign of its left side, hence the added count: from 0 of 3, step -1 gives -1,
    // then 2.
    fCurrent = ((fCurrent + step) % count + count) % count;
}

// A fresh period starts whenever the entry or the state changes, so an
// entry chosen by hand gets its full time on screen.
void DemoPlayer::RestartAdvance()
{
    const bool advancing = fAdvancePeriod > 0 && fState == State::Playing && !fTitles.empty();
    fAdvanceDue = advancing ? fClock() + fAdvancePeriod : B_INFINITE_TIMEOUT;
}

}  // namespace player
