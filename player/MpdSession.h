// The MPD thread: owns the connection to MPD, keeps the queue mirror
// current from MPD's idle notifications and plchanges, runs the commands
// the application thread hands over, and reconnects when MPD goes away or
// refuses us. Every try after the first waits the back-off's pause, so no
// failure, however quick, makes it reconnect faster than the floor; the
// pauses grow while failures repeat and start over once a connection has
// stayed up for the longest pause. When it tries again and what it says
// about it is an MpdReconnect's (one line per outage); keeping the mirror
// current goes through a QueueSync.
//
// The constructor starts the thread and the destructor stops and joins it:
// a call blocked on a connected MPD is cut short, so only a connect in
// progress can hold it (for at most the call timeout). Submit may be
// called from any thread.
#pragma once

#include "MpdAddress.h"
#include "MpdCommand.h"
#include "MpdReconnect.h"
#include "QueueMirror.h"
#include "QueueSync.h"
#include "VolumeLevel.h"

#include <Backoff.h>
#include <WakeFd.h>

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace player {

class MpdConnection;

// The line the viewer reads while MPD is away: not reachable, or refusing
// us (a password missing, or the one given refused).
std::string MpdAwayLine(const MpdAddress& address, bool refused);

class MpdSession {
public:
    struct Timing {
        // Every call to MPD. Longer than the player's 2 s limit on a command,
        // so a hung MPD shows as that command timing out, not as MPD lost.
        unsigned callTimeoutMs = 3000;
        bigtime_t firstRetry = kit::Backoff::kFloor;
        bigtime_t longestRetry = kit::Backoff::kCap;
    };

    // Lines go to report (stderr when none is given).
    MpdSession(MpdAddress address, QueueMirror& mirror, Timing timing,
        MpdReconnect::Sink report = {});
    MpdSession(MpdAddress address, QueueMirror& mirror)
        : MpdSession(std::move(address), mirror, Timing())
    {
    }
    ~MpdSession();
    MpdSession(const MpdSession&) = delete;
    MpdSession& operator=(const MpdSession&) = delete;

    // Queues a command; its outcome arrives once it ran, or B_NO_INIT when
    // MPD is not connected.
    std::future<status_t> Submit(const MpdCommand& command);

private:
    enum class Ending { Stopped, Lost, Refused };

    void Run();
    bigtime_t Connect();
    Ending Serve(MpdConnection& connection);
    Ending Broken(const MpdConnection& connection) const;
    bool Synchronize(MpdConnection& connection);
    bool RunPendingCommands(MpdConnection& connection);
    status_t Execute(MpdConnection& connection, const MpdCommand& command);
    // Toggle and volume (MpdSessionMedia.cpp).
    status_t ExecuteMedia(MpdConnection& connection, const MpdCommand& command);
    status_t Failed(MpdConnection& connection);
    void FailPendingCommands(status_t status);
    bool Pause(bigtime_t timeout);
    void SetLiveFd(int fd);

    const MpdAddress fAddress;
    QueueMirror& fMirror;
    const Timing fTiming;
    const kit::WakeFd fWake;
    std::atomic<bool> fStopping { false };

    std::mutex fCommandLock;
    std::deque<PendingCommand> fCommands;

    std::mutex fLiveFdLock;
    int fLiveFd = -1;  // the served connection's, or -1

    // MPD thread only.
    MpdReconnect fLink;
    QueueSync fSync;
    VolumeLevel fVolume { 0 };  // what a mute put aside

    std::thread fThread;  // last: starts once everything above exists
};

}  // namespace player
