// quorvant-player started for a benchmark: on a playlist file or on a
// private MPD, each holding a numbered set of titles, waited on until it
// lists them all. The benchmark's own thread only.
#pragma once

#include <SupportDefs.h>
#include <TestSupport.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace playertest {
class MpdServer;
}  // namespace playertest

namespace benchplayer {

using TitleOf = std::function<std::string(int32 index)>;

// Whether the running player answers a count of its playlist with entries.
bool PlayerHolds(int32 entries);

// quorvant-player with arguments, in *player; false when it did not list
// entries titles within limit.
bool StartPlayer(const std::vector<std::string>& arguments, int32 entries,
    std::chrono::milliseconds limit, testsupport::ChildProcess* player);

// A playlist file at path with the titles of entries 0 to entries - 1.
void WritePlaylist(const std::string& path, int32 entries, const TitleOf& title);

// A private MPD (not started yet) queueing entries short songs with these
// titles, with room for all of them in its queue.
std::unique_ptr<playertest::MpdServer> NumberedMpd(int32 entries, const TitleOf& title);

}  // namespace benchplayer
