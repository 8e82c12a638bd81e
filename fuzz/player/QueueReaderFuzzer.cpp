// libFuzzer target for the queue reader against any answers MPD could
// give (libmpdclient parses them, as in the player): only positions asked
// for come back, no more than were asked for, and the planner's blocks
// stay in bounds whatever sizes the answers claimed.
#include "FedMpd.h"
#include "QueueReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 || size - 8 > playerfuzz::kMaxFedBytes)
        return 0;
    uint32_t since, length;
    std::memcpy(&since, data, sizeof since);
    std::memcpy(&length, data + 4, sizeof length);
    length = std::min(length, player::kMaxQueueEntries);
    playerfuzz::FedMpd mpd(std::string_view(reinterpret_cast<const char*>(data + 8), size - 8));
    if (!mpd.Connection())
        return 0;

    player::QueueReader reader;
    std::vector<player::ChangedEntry> changed;
    reader.ReadChanges(*mpd.Connection(), since, length, &changed);
    // Every entry is a song of the answers, and a song takes a line.
    if (changed.size() > length || changed.size() > (size - 8) / 2)
        std::abort();
    for (const player::ChangedEntry& entry : changed) {
        if (entry.position >= length)
            std::abort();
    }
    const player::BlockPlanner& planner = reader.Planner();
    if (planner.Next() < 1 || planner.Next() > player::BlockPlanner::kLargestBlock)
        std::abort();
    return 0;
}
