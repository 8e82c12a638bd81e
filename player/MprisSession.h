// The MPRIS thread: owns the session-bus connection, picks the player to
// mirror (the one named, else the one playing, else the first), keeps the
// mirror current from the player's properties and signals, runs the
// commands the application thread hands over, and moves on to the next
// player when the mirrored one leaves the bus. Every call to the player is
// asynchronous and bounded by the call timeout, so a hung player delays
// only its own replies; titles are read in slices, and a slice the player
// refuses as a whole (one stale id fails VLC's whole call) is split until
// the stale id is found.
//
// The constructor starts the thread and the destructor stops and joins it.
// Submit may be called from any thread.
#pragma once

#include "MpdCommand.h"
#include "MprisBus.h"
#include "MprisLink.h"
#include "MprisMirror.h"

#include <WakeFd.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace player {

class MprisSession {
public:
    using Timing = MprisTiming;
    using Sink = MprisLink::Sink;

    // name: the part after "org.mpris.MediaPlayer2.", or empty for any.
    // Lines go to report (stderr when none is given).
    MprisSession(BusPointer bus, std::string name, MprisMirror& mirror, Timing timing,
        Sink report = {});
    ~MprisSession();
    MprisSession(const MprisSession&) = delete;
    MprisSession& operator=(const MprisSession&) = delete;

    // Queues a command; its outcome arrives once the player answered, or at
    // once when no player is mirrored (B_NO_INIT) or it cannot do that.
    std::future<status_t> Submit(const MpdCommand& command);

private:
    enum class Ending { Stopped, Lost };

    void Run();
    Ending Serve(sd_bus* bus, std::string* why);
    bool Pause(bigtime_t timeout);
    void FailPendingCommands(status_t status);
    std::deque<PendingCommand> TakeCommands();

    BusPointer fBus;
    const std::string fName;
    MprisMirror& fMirror;
    const Timing fTiming;
    const Sink fReport;
    const kit::WakeFd fWake;
    std::atomic<bool> fStopping { false };

    std::mutex fCommandLock;
    std::deque<PendingCommand> fCommands;

    std::thread fThread;  // last: starts once everything above exists
};

}  // namespace player
