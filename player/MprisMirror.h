// What the application thread answers from: the rows of the mirrored
// player, which row is current and the current title, published whole by
// the MPRIS thread, so no request waits on the bus. Until the first player
// is mirrored, and while none is, every read fails with B_NO_INIT; once the
// MPRIS thread knows there is none, AwayLine says so in a line.
//
// Any thread may call any method; a mutex guards the published state.
#pragma once

#include "MprisQueue.h"

#include <SupportDefs.h>

#include <memory>
#include <mutex>
#include <string>

namespace player {

class MprisMirror {
public:
    MprisMirror();

    status_t Count(int32* count) const;
    status_t Title(int32 index, std::string* title) const;
    status_t CurrentTitle(std::string* title) const;
    bool Present() const;
    // True, with the line, while the MPRIS thread knows no player is there.
    bool AwayLine(std::string* line) const;

    // MPRIS thread: the rows as they are now; current is -1 when no row is
    // the current track, currentTitle empty when there is no current track.
    void Publish(std::shared_ptr<const MprisRows> rows, int32 current, std::string currentTitle);
    // MPRIS thread: no player is mirrored; line says so (and what to check).
    void Away(std::string line);

private:
    mutable std::mutex fLock;
    std::shared_ptr<const MprisRows> fRows;
    int32 fCurrent = -1;
    std::string fCurrentTitle;
    bool fPresent = false;
    std::string fAwayLine;
};

}  // namespace player
