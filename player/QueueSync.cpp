#include "QueueSync.h"

#include "MpdConnection.h"

#include <mpd/client.h>

#include <algorithm>
#include <utility>

#include <malloc.h>

namespace player {

namespace {

// Reads smaller than this leave too little behind to be worth a trim.
constexpr size_t kTrimAfterEntries = 4096;

}  // namespace

QueueSync::QueueSync(std::string address, Sink say)
    : fAddress(std::move(address)), fSay(std::move(say))
{
}

void QueueSync::Restart()
{
    fQueueVersion = 0;
    fTitles.reset();
}

// Changes made while the blocks are read are caught by the next idle,
// which reports them, from the version the status gave.
bool QueueSync::Synchronize(MpdConnection& connection, QueueMirror& mirror)
{
    mpd_connection* c = connection.Get();
    mpd_status* status = mpd_run_status(c);
    if (status == nullptr) {
        connection.TakeError();
        return false;
    }
    const unsigned version = mpd_status_get_queue_version(status);
    const unsigned claimed = mpd_status_get_queue_length(status);
    const int current = mpd_status_get_song_pos(status);
    mpd_status_free(status);
    const unsigned length = std::min(claimed, kMaxQueueEntries);
    if (claimed > length && !fCutSaid) {
        fSay("MPD at " + fAddress + " has a queue of " + std::to_string(claimed)
            + " entries; showing the first " + std::to_string(length));
    }
    fCutSaid = claimed > length;

    size_t entriesRead = 0;
    if (!fTitles || version != fQueueVersion) {
        const unsigned since = fTitles ? fQueueVersion : 0;
        std::vector<ChangedEntry> changed;
        if (!fReader.ReadChanges(connection, since, length, &changed))
            return false;
        entriesRead = changed.size();
        auto titles
            = fTitles ? std::make_shared<TitleList>(*fTitles) : std::make_shared<TitleList>();
        ApplyQueueChanges(titles.get(), length, std::move(changed));
        fTitles = std::move(titles);
        fQueueVersion = version;
    }
    mirror.Publish(fTitles, current);
    // The answers of a large read and the list it replaced are freed by
    // now, mostly in this thread's arena, which the allocator keeps for
    // good unless asked: 131,072 changed entries left 140 MB where the
    // mirror needs 45.
    if (entriesRead >= kTrimAfterEntries)
        malloc_trim(0);
    return true;
}

}  // namespace player
