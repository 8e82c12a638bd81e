// Reads the queue entries MPD changed since a queue version ("plchanges",
// which with version 0 is the whole queue), block by block as the planner
// sizes them, so a queue of any length arrives without MPD dropping us for
// an answer too large for its output buffer.
//
// MPD thread only.
#pragma once

#include "BlockPlanner.h"
#include "QueueMirror.h"

#include <vector>

namespace player {

class MpdConnection;

class QueueReader {
public:
    // Appends the entries changed since `since` among the first `length`
    // positions. False when a call failed (the connection tells why).
    bool ReadChanges(MpdConnection& connection, unsigned since, unsigned length,
        std::vector<ChangedEntry>* changed);

    const BlockPlanner& Planner() const { return fPlanner; }

private:
    bool ReadBlock(MpdConnection& connection, unsigned since, unsigned start, unsigned end,
        std::vector<ChangedEntry>* changed);

    BlockPlanner fPlanner;
};

}  // namespace player
