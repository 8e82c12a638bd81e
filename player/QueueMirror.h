// A copy of MPD's queue (titles in queue order) and its current position,
// published by the MPD thread and read by the application thread, so a
// title request never waits on MPD. While MPD is not connected the mirror
// is empty and every read fails with B_NO_INIT; once the MPD thread knows
// why (MPD not reachable, our password refused), the mirror also holds the
// line that tells the viewer so.
//
// Any thread may call any method; a mutex guards the published state.
#pragma once

#include "PlayerBackend.h"

#include <SupportDefs.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace player {

using TitleList = std::vector<std::string>;

class QueueMirror {
public:
    status_t Count(int32* count) const;
    status_t Title(int32 index, std::string* title) const;
    status_t CurrentTitle(std::string* title) const;
    bool Connected() const;
    // -1 when MPD has no current song (or is not connected).
    int32 CurrentIndex() const;

    // MPD thread: the queue as it is now; current is -1 when there is none.
    void Publish(std::shared_ptr<const TitleList> titles, int32 current);
    void Disconnect();
    // Disconnected, with the line for the viewer saying why.
    void Away(std::string line);
    // True, with that line, while MPD is away for a known reason.
    bool AwayLine(std::string* line) const;

private:
    status_t TitleLocked(int32 index, std::string* title) const;

    mutable std::mutex fLock;
    std::shared_ptr<const TitleList> fTitles;  // null while disconnected
    int32 fCurrent = -1;
    std::string fAwayLine;  // empty unless away for a known reason
};

// The most entries the mirror holds; a longer queue is mirrored up to here.
constexpr unsigned kMaxQueueEntries = kMaxEntries;

// The queue after a change: cut or grown to newLength (at most
// kMaxQueueEntries), then each changed (position, title) written in. MPD
// reports changed and added positions but not removed ones, hence the cut.
// Every position a queue gains comes with its song, so it grows only over
// positions actually sent, up to the first one missing: memory follows the
// entries received, never the length claimed. Positions past the new
// length are ignored.
struct ChangedEntry {
    unsigned position;
    std::string title;
};
void ApplyQueueChanges(TitleList* titles, unsigned newLength, std::vector<ChangedEntry> changed);

// A song's title: its Title tag, else the last part of its URI.
std::string SongTitle(const char* titleTag, const char* uri);

}  // namespace player
