/*
 * Runs the thread that owns the bus connection. Run opens the bus when there is none and hands it
 * to Serve, which loops over incoming messages, queued commands and timed work until the bus fails
 * or fStopping is set. Other threads reach this one through fCommands, guarded by fCommandLock,
 * and through fWake, which ends its poll.
 */
#include "MprisSession.h"
#include "SessionPause.h"

#include <Reconnect.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <poll.h>

namespace player {

namespace {

void PrintLine(const std::string& line)
{
    std::fprintf(stderr, "quorvant-player: %s\n", line.c_str());
}

}  // namespace

MprisSession::MprisSession(BusPointer bus, std::string name, MprisMirror& mirror, Timing timing,
    Sink report)
    : fBus(std::move(bus)),
      fName(name.empty() ? std::string() : "org.mpris.MediaPlayer2." + name),
      fMirror(mirror),
      fTiming(timing),
      fReport(report ? std::move(report) : PrintLine)
{
    fThread = std::thread([this] { Run(); });
}

MprisSession::~MprisSession()
{
    // The flag is set before the wake, so the thread finds it set when poll returns. The join then
    // keeps the members alive until Run has ended.
    fStopping = true;
    fWake.Wake();
    fThread.join();
}

std::future<status_t> MprisSession::Submit(const MpdCommand& command)
{
    PendingCommand pending { command, {} };
    // The future has to be taken before pending is moved into the queue.
    std::future<status_t> outcome = pending.outcome.get_future();
    {
        std::lock_guard lock(fCommandLock);
        fCommands.push_back(std::move(pending));
    }
    fWake.Wake();
    return outcome;
}

void MprisSession::Run()
{
    // The bus main opened counts as up; its loss is said once, and so is
    // its return, however many tries it takes.
    kit::Reconnect link(fReport);
    link.Up(system_time(), std::string());
    while (!fStopping) {
        if (!fBus) {
            std::string problem;
            if (OpenSessionBus(&fBus, &problem) != B_OK) {
                if (Pause(link.Failed(system_time(), problem)))
                    break;
                continue;
            }
            link.Recovered(system_time(),
                "back on the D-Bus session bus at " + SessionBusAddress());
        }
        std::string why;
        const Ending ending = Serve(fBus.get(), &why);
        // Serve's MprisLink, which used the raw pointer, is gone by now. An empty fBus makes the
        // next pass open a new connection.
        fBus.reset();
        if (ending == Ending::Stopped)
            break;
        fMirror.Away("The D-Bus session bus is not reachable");
        FailPendingCommands(B_NO_INIT);
        const bigtime_t pause = link.Failed(system_time(),
            "lost the D-Bus session bus at " + SessionBusAddress() + ": " + why + "; reconnecting");
        if (Pause(pause))
            break;
    }
    // Commands still queued at the stop get an outcome; destroying their promises unset would make
    // the waiting futures throw broken_promise.
    FailPendingCommands(B_NO_INIT);
}

// One connection: its messages, the commands handed over, and the reads the
// mirror still needs, until the bus breaks or the session stops.
MprisSession::Ending MprisSession::Serve(sd_bus* bus, std::string* why)
{
    MprisLink link(bus, fName, fMirror, fTiming, fReport);
    if (link.Start() != B_OK) {
        *why = "cannot watch it for players";
        return Ending::Lost;
    }
    while (!fStopping) {
        // Runs until sd-bus has nothing left to do: it may hold messages it has already read from
        // the socket, and poll would not report those.
        for (;;) {
            const int processed = sd_bus_process(bus, nullptr);
            if (processed < 0) {
                *why = std::strerror(-processed);
                return Ending::Lost;
            }
            if (processed == 0)
                break;
        }
        for (PendingCommand& pending : TakeCommands())
            link.Execute(std::move(pending));
        const bigtime_t now = system_time();
        link.Settle(now);

        const int events = sd_bus_get_events(bus);
        if (events < 0) {
            *why = std::strerror(-events);
            return Ending::Lost;
        }
        // UINT64_MAX stands for no deadline. Otherwise this is an absolute time like NextWake's,
        // and the clamp to INT64_MAX below keeps the cast from turning negative.
        uint64_t busDeadline = UINT64_MAX;
        sd_bus_get_timeout(bus, &busDeadline);
        bigtime_t until = link.NextWake();
        if (busDeadline != UINT64_MAX)
            until = std::min(until, bigtime_t(std::min<uint64_t>(busDeadline, INT64_MAX)));
        // -1 lets poll wait without limit. Otherwise the wait is rounded up to whole milliseconds,
        // so 1500 us gives 2 and 1 us gives 1 instead of a busy loop at 0. An overdue time gives
        // 0, and a long one is cut to 60000 and worked out again on the next pass.
        int timeoutMs = -1;
        if (until != B_INFINITE_TIMEOUT)
            timeoutMs = int(std::clamp<bigtime_t>((until - now + 999) / 1000, 0, 60000));
        pollfd fds[2] = { { sd_bus_get_fd(bus), short(events), 0 }, { fWake.Fd(), POLLIN, 0 } };
        if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) {
            *why = std::strerror(errno);
            return Ending::Lost;
        }
        // Submit queues before it wakes, so a wake drained here belongs to a command that the next
        // pass will find.
        if (fds[1].revents != 0)
            fWake.Drain();
    }
    return Ending::Stopped;
}

std::deque<PendingCommand> MprisSession::TakeCommands()
{
    // Swapping out the whole batch keeps the lock short: commands are executed, or failed, without
    // holding it.
    std::deque<PendingCommand> batch;
    std::lock_guard lock(fCommandLock);
    batch.swap(fCommands);
    return batch;
}

void MprisSession::FailPendingCommands(status_t status)
{
    for (PendingCommand& pending : TakeCommands())
        pending.outcome.set_value(status);
}

bool MprisSession::Pause(bigtime_t timeout)
{
    return PauseUnlessStopping(fWake, fStopping, timeout,
        [this] { FailPendingCommands(B_NO_INIT); });
}

}  // namespace player
