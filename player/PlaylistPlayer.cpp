/*
 * Forwards title, transport and volume calls to an in-memory player held in an optional, and
 * answers B_NO_INIT while that optional is empty. TimerExpired moves things along: it lets the
 * inner player act on the time, then, once a check is due, has Check drop or rebuild the player.
 * Whether the optional is filled is the one sign of the file being there, so no separate flag has
 * to be kept in step with it.
 */
#include "PlaylistPlayer.h"

#include "PlaylistFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace player {

namespace {

void PrintLine(const std::string& line)
{
    std::fprintf(stderr, "quorvant-player: %s\n", line.c_str());
}

}  // namespace

// fNextCheck is computed by calling the member fClock, since the parameter has been moved from by
// then; this needs fClock declared before fNextCheck in the class.
PlaylistPlayer::PlaylistPlayer(std::string path, std::vector<std::string> titles,
    bigtime_t advancePeriod, DemoPlayer::Clock clock, Sink say)
    : fPath(std::move(path)),
      fAdvancePeriod(advancePeriod),
      fClock(std::move(clock)),
      fSay(say ? std::move(say) : PrintLine),
      fNextCheck(fClock() + kCheckPeriod)
{
    fPlayer.emplace(std::move(titles), fAdvancePeriod, fClock);
}

status_t PlaylistPlayer::Count(int32* count) const
{
    return fPlayer ? fPlayer->Count(count) : B_NO_INIT;
}

status_t PlaylistPlayer::Title(int32 index, std::string* title) const
{
    return fPlayer ? fPlayer->Title(index, title) : B_NO_INIT;
}

status_t PlaylistPlayer::CurrentTitle(std::string* title) const
{
    return fPlayer ? fPlayer->CurrentTitle(title) : B_NO_INIT;
}

status_t PlaylistPlayer::Play(int32 index)
{
    return fPlayer ? fPlayer->Play(index) : B_NO_INIT;
}

status_t PlaylistPlayer::RemoveCurrent()
{
    return fPlayer ? fPlayer->RemoveCurrent() : B_NO_INIT;
}

status_t PlaylistPlayer::Command(Transport command)
{
    return fPlayer ? fPlayer->Command(command) : B_NO_INIT;
}

status_t PlaylistPlayer::Toggle()
{
    return fPlayer ? fPlayer->Toggle() : B_NO_INIT;
}

status_t PlaylistPlayer::Volume(VolumeChange change, int32 set, int32* level)
{
    return fPlayer ? fPlayer->Volume(change, set, level) : B_NO_INIT;
}

bool PlaylistPlayer::SourceAway(std::string* line) const
{
    if (fPlayer)
        return false;
    *line = fAwayLine;
    return true;
}

bigtime_t PlaylistPlayer::NextDeadline() const
{
    return fPlayer ? std::min(fNextCheck, fPlayer->NextDeadline()) : fNextCheck;
}

void PlaylistPlayer::TimerExpired(bigtime_t now)
{
    if (fPlayer)
        fPlayer->TimerExpired(now);
    if (now >= fNextCheck) {
        Check();
        // Counted from now, not from the missed deadline, so a late call makes one check, not a
        // burst: due at 5000000 and called at 7200000, the next is at 8200000.
        fNextCheck = now + kCheckPeriod;
    }
}

void PlaylistPlayer::Check()
{
    struct stat info {};
    const bool there = stat(fPath.c_str(), &info) == 0;
    if (fPlayer) {
        if (there)
            return;
        // errno is read before any other library call can overwrite what stat left there.
        const std::string why = std::strerror(errno);
        fPlayer.reset();
        fAwayLine = "The playlist file " + fPath + " is gone";
        fSay("playlist " + fPath + " is gone (" + why + "); waiting for it to come back");
        return;
    }
    if (!there)
        return;
    std::vector<std::string> titles;
    std::string reason;
    if (LoadPlaylistFile(fPath, &titles, &reason) != B_OK) {
        const std::string line = "The playlist file " + fPath + " cannot be read";
        // A file that stays unreadable is tried again at every check, but an unchanged away line
        // keeps the reason from being said each second.
        if (line != fAwayLine)
            fSay("cannot read playlist " + fPath + ": " + reason);
        fAwayLine = line;
        return;
    }
    const size_t count = titles.size();
    fSay("playlist " + fPath + " is back with " + std::to_string(count)
        + (count == 1 ? " title" : " titles"));
    // The new player gets only the titles, period and clock, so nothing of the earlier player's
    // state carries over.
    fPlayer.emplace(std::move(titles), fAdvancePeriod, fClock);
}

}  // namespace player
