// The MPD thread: owns the connection to MPD, keeps the queue mirror
// current from MPD's idle notifications and plchanges, runs the commands
// the application thread hands over, and reconnects with back-off when MPD
// goes away. Its one line on stderr per outage names the address, never
// the password.
//
// The constructor starts the thread and the destructor stops and joins it
// (waiting at most for one MPD call to time out). Submit may be called
// from any thread.
#pragma once

#include "MpdAddress.h"
#include "MpdCommand.h"
#include "QueueMirror.h"

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace player {

class MpdConnection;

class MpdSession {
public:
    struct Timing {
        // Every call to MPD. Longer than the player's 2 s limit on a command,
        // so a hung MPD shows as that command timing out, not as MPD lost.
        unsigned callTimeoutMs = 3000;
        bigtime_t firstRetry = 100000;      // back-off after a failed connect
        bigtime_t longestRetry = 2000000;
    };

    MpdSession(MpdAddress address, QueueMirror& mirror, Timing timing);
    MpdSession(MpdAddress address, QueueMirror& mirror) : MpdSession(std::move(address), mirror, Timing()) {}
    ~MpdSession();
    MpdSession(const MpdSession&) = delete;
    MpdSession& operator=(const MpdSession&) = delete;

    // Queues a command; its outcome arrives once it ran, or B_NO_INIT when
    // MPD is not connected.
    std::future<status_t> Submit(const MpdCommand& command);

private:
    void Run();
    bool Serve(MpdConnection& connection);
    bool Synchronize(MpdConnection& connection);
    bool RunPendingCommands(MpdConnection& connection);
    status_t Execute(MpdConnection& connection, const MpdCommand& command);
    void FailPendingCommands(status_t status);
    bool WaitForWakeUp(bigtime_t timeout);
    void Wake();
    void DrainWakeUps();
    void Report(const std::string& line);

    const MpdAddress fAddress;
    QueueMirror& fMirror;
    const Timing fTiming;
    int fWakeFd = -1;
    std::atomic<bool> fStopping{false};

    std::mutex fCommandLock;
    std::deque<PendingCommand> fCommands;

    // MPD thread only.
    unsigned fQueueVersion = 0;
    std::shared_ptr<const TitleList> fTitles;

    std::thread fThread;   // last: starts once everything above exists
};

}  // namespace player
