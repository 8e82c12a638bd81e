// What the request table needs of a player: a playlist to count and read,
// a current entry, and the commands that act on them. Indices are playlist
// positions from 0. Every call is made on the application thread; a backend
// that talks to something slower keeps that behind its own thread.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace player {

enum class Transport { Previous, Play, Pause, Stop, Next };

// The most entries a backend offers: as many rows as the front end shows.
constexpr unsigned kMaxEntries = 1u << 20;

// Set takes a level from 0 to 100; the others ignore it.
enum class VolumeChange { Up, Down, Mute, Set };
// How far one volume up or down moves the level.
inline constexpr int32 kVolumeStep = 5;

// Status values a backend returns besides B_OK. They travel to the front end
// in the reply's "error" field.
//   B_BAD_INDEX    no entry at that index, or no current entry
//   B_NO_INIT      the player behind the backend is not reachable now
//   B_TIMED_OUT    a command did not finish in time (it may still happen)
//   B_NOT_ALLOWED  the player refused the command, or cannot do it at all
//   B_CANCELED     the program is quitting and stopped waiting for it
class PlayerBackend {
public:
    virtual ~PlayerBackend() = default;

    virtual status_t Count(int32* count) const = 0;
    virtual status_t Title(int32 index, std::string* title) const = 0;
    virtual status_t CurrentTitle(std::string* title) const = 0;
    virtual status_t Play(int32 index) = 0;
    virtual status_t RemoveCurrent() = 0;
    virtual status_t Command(Transport command) = 0;

    // Play/pause in one command: a playing player pauses, any other starts.
    virtual status_t Toggle() { return B_NOT_ALLOWED; }
    // Changes the volume; *level is then the level reached (0..100), or -1
    // when the player cannot tell. A backend without a volume refuses.
    virtual status_t Volume(VolumeChange /*change*/, int32 /*set*/, int32* /*level*/)
    {
        return B_NOT_ALLOWED;
    }

    // While the source the backend mirrors is away (MPD not reachable or
    // refusing us, the playlist file gone), one plain line for the viewer
    // saying so and naming what to check, and true; false while it is
    // there. The request table then answers the current title with that
    // line and the playlist as empty.
    virtual bool SourceAway(std::string* /*line*/) const { return false; }

    // A backend that acts on its own over time (the demo's auto-advance)
    // names the next moment it wants to run; the application's loop calls
    // TimerExpired then.
    virtual bigtime_t NextDeadline() const { return B_INFINITE_TIMEOUT; }
    virtual void TimerExpired(bigtime_t /*now*/) {}
};

}  // namespace player
