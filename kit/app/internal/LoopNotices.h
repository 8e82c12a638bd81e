// Connections asking the application's loop for attention from outside
// their socket's readiness (see ServerConnection).
#pragma once

#include <SupportDefs.h>
#include <WakeFd.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kit {

class ServerConnection;

// Connections that need the loop for something other than their socket's
// readiness: output left queued (watch for room), or frames left after a
// round's budget. Any thread adds; the loop thread, woken through Fd(),
// takes them.
class LoopNotices {
public:
    enum Kind { kWantsWrite = 1, kMoreFrames = 2 };
    LoopNotices();
    ~LoopNotices();
    LoopNotices(const LoopNotices&) = delete;
    LoopNotices& operator=(const LoopNotices&) = delete;

    int Fd() const { return fWake.Fd(); }
    void Add(const std::weak_ptr<ServerConnection>& connection, Kind kind);
    using List = std::vector<std::pair<std::weak_ptr<ServerConnection>, Kind>>;
    // Swaps the pending notices into *taken (emptied first), so the two
    // lists keep their room and taking allocates nothing.
    void Take(List* taken);

private:
    std::mutex fMutex;
    List fPending;
    WakeFd fWake;
};

}  // namespace kit
