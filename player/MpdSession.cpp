#include "MpdSession.h"
#include "SessionPause.h"

#include "MpdConnection.h"

#include <mpd/client.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <poll.h>
#include <sys/socket.h>

namespace player {

namespace {

void PrintLine(const std::string& line)
{
    std::fprintf(stderr, "quorvant-player: %s\n", line.c_str());
}

}  // namespace

std::string MpdAwayLine(const MpdAddress& address, bool refused)
{
    const std::string where = "MPD at " + address.Describe();
    if (!refused)
        return where + " is not reachable";
    return address.password.empty() ? where + " wants a password" : where + " refused the password";
}

MpdSession::MpdSession(MpdAddress address, QueueMirror& mirror, Timing timing,
    MpdReconnect::Sink report)
    : fAddress(std::move(address)),
      fMirror(mirror),
      fTiming(timing),
      fLink(fAddress.Describe(), report ? report : PrintLine,
          kit::Backoff(timing.firstRetry, timing.longestRetry)),
      fSync(fAddress.Describe(), report ? report : PrintLine)
{
    // libmpdclient writes without MSG_NOSIGNAL; a dead MPD must not kill us.
    signal(SIGPIPE, SIG_IGN);
    fThread = std::thread([this] { Run(); });
}

MpdSession::~MpdSession()
{
    fStopping = true;
    fWake.Wake();
    {
        // A call blocked on MPD ends at once with an error instead of
        // waiting out its timeout.
        std::lock_guard lock(fLiveFdLock);
        if (fLiveFd >= 0)
            shutdown(fLiveFd, SHUT_RDWR);
    }
    fThread.join();
}

std::future<status_t> MpdSession::Submit(const MpdCommand& command)
{
    PendingCommand pending { command, {} };
    std::future<status_t> outcome = pending.outcome.get_future();
    {
        std::lock_guard lock(fCommandLock);
        fCommands.push_back(std::move(pending));
    }
    fWake.Wake();
    return outcome;
}

void MpdSession::Run()
{
    while (!fStopping) {
        const bigtime_t pause = Connect();
        if (fStopping || Pause(pause))
            break;
    }
    FailPendingCommands(B_NO_INIT);
}

// One connection from its first call to its end, and what is said about
// it; the pause before the next try.
bigtime_t MpdSession::Connect()
{
    MpdConnection connection(fAddress, fTiming.callTimeoutMs);
    if (!connection.Usable()) {
        const bigtime_t pause = connection.Refused()
            ? fLink.Refused(system_time(), connection.Failure())
            : fLink.Unreachable(system_time(), connection.Failure());
        fMirror.Away(MpdAwayLine(fAddress, connection.Refused()));
        FailPendingCommands(B_NO_INIT);
        return pause;
    }
    SetLiveFd(connection.Fd());
    const Ending ending = Serve(connection);
    SetLiveFd(-1);
    if (ending == Ending::Stopped)
        fMirror.Disconnect();
    else
        fMirror.Away(MpdAwayLine(fAddress, ending == Ending::Refused));
    bigtime_t pause = 0;
    switch (ending) {
    case Ending::Stopped:
        break;
    case Ending::Lost:
        pause = fLink.Lost(system_time(), connection.Failure());
        break;
    case Ending::Refused:
        pause = fLink.Refused(system_time(), connection.Failure());
        break;
    }
    FailPendingCommands(B_NO_INIT);
    return pause;
}

MpdSession::Ending MpdSession::Serve(MpdConnection& connection)
{
    // A stop that came while connecting found no descriptor to cut.
    if (fStopping)
        return Ending::Stopped;
    fSync.Restart();
    if (!Synchronize(connection))
        return Broken(connection);
    fLink.Connected(system_time());
    mpd_connection* c = connection.Get();
    while (!fStopping) {
        if (!mpd_send_idle_mask(c, mpd_idle(MPD_IDLE_QUEUE | MPD_IDLE_PLAYER))) {
            connection.TakeError();
            return Broken(connection);
        }
        pollfd fds[2] = { { connection.Fd(), POLLIN, 0 }, { fWake.Fd(), POLLIN, 0 } };
        while (poll(fds, 2, -1) < 0) {
            if (errno != EINTR)
                return fStopping ? Ending::Stopped : Ending::Lost;
        }
        if (fds[1].revents != 0) {
            fWake.Drain();
            // Stopping leaves idle unanswered: a hung MPD would hold the
            // exit for a whole call's timeout.
            if (fStopping)
                return Ending::Stopped;
            // Leaving idle answers with whatever changed meanwhile; the
            // synchronisation after the commands covers it.
            mpd_run_noidle(c);
            if (connection.TakeError() != B_OK || !RunPendingCommands(connection))
                return Broken(connection);
        } else {
            mpd_recv_idle(c, false);
            if (connection.TakeError() != B_OK || !Synchronize(connection))
                return Broken(connection);
        }
    }
    return Ending::Stopped;
}

MpdSession::Ending MpdSession::Broken(const MpdConnection& connection) const
{
    if (fStopping)
        return Ending::Stopped;
    return connection.Refused() ? Ending::Refused : Ending::Lost;
}

bool MpdSession::Synchronize(MpdConnection& connection)
{
    return fSync.Synchronize(connection, fMirror);
}

// Runs every queued command, then re-reads the queue so that each outcome
// is delivered with the mirror already showing its effect.
bool MpdSession::RunPendingCommands(MpdConnection& connection)
{
    std::deque<PendingCommand> batch;
    {
        std::lock_guard lock(fCommandLock);
        batch.swap(fCommands);
    }
    std::vector<status_t> outcomes;
    for (const PendingCommand& pending : batch)
        outcomes.push_back(connection.Usable() ? Execute(connection, pending.command) : B_NO_INIT);
    const bool synchronized = connection.Usable() && Synchronize(connection);
    for (size_t i = 0; i < batch.size(); i++)
        batch[i].outcome.set_value(outcomes[i]);
    return synchronized;
}

status_t MpdSession::Execute(MpdConnection& connection, const MpdCommand& command)
{
    mpd_connection* c = connection.Get();
    bool done = false;
    switch (command.kind) {
    case MpdCommand::Kind::PlayPosition:
        if (command.position < 0)
            return B_BAD_INDEX;
        done = mpd_run_play_pos(c, unsigned(command.position));
        break;
    case MpdCommand::Kind::RemoveCurrent: {
        mpd_status* status = mpd_run_status(c);
        if (status == nullptr)
            return Failed(connection);
        const int id = mpd_status_get_song_id(status);
        const int position = mpd_status_get_song_pos(status);
        mpd_status_free(status);
        if (position < 0 || id < 0)
            return B_BAD_INDEX;
        done = mpd_run_delete_id(c, unsigned(id));
        break;
    }
    case MpdCommand::Kind::Transport:
        switch (command.transport) {
        case Transport::Previous:
            done = mpd_run_previous(c);
            break;
        case Transport::Play:
            done = mpd_run_play(c);
            break;
        case Transport::Pause:
            done = mpd_run_pause(c, true);
            break;
        case Transport::Stop:
            done = mpd_run_stop(c);
            break;
        case Transport::Next:
            done = mpd_run_next(c);
            break;
        }
        break;
    case MpdCommand::Kind::Toggle:
    case MpdCommand::Kind::Volume:
        return ExecuteMedia(connection, command);
    }
    return done ? B_OK : Failed(connection);
}

// The status of a command MPD did not carry out; a refusal is also said.
status_t MpdSession::Failed(MpdConnection& connection)
{
    const status_t error = connection.TakeError();
    if (connection.Refused())
        fLink.CommandRefused(connection.Failure());
    return error != B_OK ? error : B_ERROR;
}

void MpdSession::FailPendingCommands(status_t status)
{
    std::deque<PendingCommand> batch;
    {
        std::lock_guard lock(fCommandLock);
        batch.swap(fCommands);
    }
    for (PendingCommand& pending : batch)
        pending.outcome.set_value(status);
}

// The descriptor of the connection being served, for the destructor to
// cut; it is cleared before the connection closes it, so a number the
// system has handed out again is never touched.
void MpdSession::SetLiveFd(int fd)
{
    std::lock_guard lock(fLiveFdLock);
    fLiveFd = fd;
}

bool MpdSession::Pause(bigtime_t timeout)
{
    return PauseUnlessStopping(fWake, fStopping, timeout,
        [this] { FailPendingCommands(B_NO_INIT); });
}

}  // namespace player
