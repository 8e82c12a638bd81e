#include "MpdSession.h"

#include "MpdConnection.h"

#include <mpd/client.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace player {

MpdSession::MpdSession(MpdAddress address, QueueMirror& mirror, Timing timing)
    : fAddress(std::move(address)),
      fMirror(mirror),
      fTiming(timing),
      fWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // libmpdclient writes without MSG_NOSIGNAL; a dead MPD must not kill us.
    signal(SIGPIPE, SIG_IGN);
    fThread = std::thread([this] { Run(); });
}

MpdSession::~MpdSession()
{
    fStopping = true;
    Wake();
    fThread.join();
    close(fWakeFd);
}

std::future<status_t> MpdSession::Submit(const MpdCommand& command)
{
    PendingCommand pending{command, {}};
    std::future<status_t> outcome = pending.outcome.get_future();
    {
        std::lock_guard lock(fCommandLock);
        fCommands.push_back(std::move(pending));
    }
    Wake();
    return outcome;
}

void MpdSession::Run()
{
    bigtime_t retry = fTiming.firstRetry;
    bool reportedDown = false;
    while (!fStopping) {
        MpdConnection connection(fAddress, fTiming.callTimeoutMs);
        if (!connection.Usable()) {
            if (!reportedDown)
                Report("cannot reach MPD at " + fAddress.Describe() + ": " + connection.Failure() + "; retrying");
            reportedDown = true;
            FailPendingCommands(B_NO_INIT);
            WaitForWakeUp(retry);
            retry = std::min(retry * 2, fTiming.longestRetry);
            continue;
        }
        if (reportedDown)
            Report("connected to MPD at " + fAddress.Describe());
        reportedDown = false;
        retry = fTiming.firstRetry;
        const bool stopped = Serve(connection);
        fMirror.Disconnect();
        FailPendingCommands(B_NO_INIT);
        if (!stopped && !fStopping) {
            Report("lost MPD at " + fAddress.Describe() + ": " + connection.Failure() + "; reconnecting");
            reportedDown = true;
        }
    }
}

// Until the connection breaks (false) or the session stops (true).
bool MpdSession::Serve(MpdConnection& connection)
{
    fQueueVersion = 0;
    fTitles.reset();
    if (!Synchronize(connection))
        return false;
    mpd_connection* c = connection.Get();
    while (!fStopping) {
        if (!mpd_send_idle_mask(c, mpd_idle(MPD_IDLE_QUEUE | MPD_IDLE_PLAYER))) {
            connection.TakeError();
            return false;
        }
        pollfd fds[2] = {{connection.Fd(), POLLIN, 0}, {fWakeFd, POLLIN, 0}};
        while (poll(fds, 2, -1) < 0) {
            if (errno != EINTR)
                return false;
        }
        if (fds[1].revents != 0) {
            DrainWakeUps();
            // Leaving idle answers with whatever changed meanwhile; the
            // synchronisation after the commands covers it.
            mpd_run_noidle(c);
            if (connection.TakeError() != B_OK || fStopping)
                return fStopping.load();
            if (!RunPendingCommands(connection))
                return false;
        } else {
            mpd_recv_idle(c, false);
            if (connection.TakeError() != B_OK || !Synchronize(connection))
                return false;
        }
    }
    return true;
}

// Brings the mirror up to MPD's queue: the status for its version, length
// and current song, then only the entries changed since the last version.
bool MpdSession::Synchronize(MpdConnection& connection)
{
    mpd_connection* c = connection.Get();
    mpd_status* status = mpd_run_status(c);
    if (status == nullptr) {
        connection.TakeError();
        return false;
    }
    const unsigned version = mpd_status_get_queue_version(status);
    const unsigned length = mpd_status_get_queue_length(status);
    const int current = mpd_status_get_song_pos(status);
    mpd_status_free(status);

    if (!fTitles || version != fQueueVersion) {
        const unsigned since = fTitles ? fQueueVersion : 0;
        if (!mpd_send_queue_changes_meta(c, since)) {
            connection.TakeError();
            return false;
        }
        std::vector<ChangedEntry> changed;
        while (mpd_song* song = mpd_recv_song(c)) {
            changed.push_back({mpd_song_get_pos(song),
                SongTitle(mpd_song_get_tag(song, MPD_TAG_TITLE, 0), mpd_song_get_uri(song))});
            mpd_song_free(song);
        }
        if (connection.TakeError() != B_OK || !mpd_response_finish(c)) {
            connection.TakeError();
            return false;
        }
        auto titles = fTitles ? std::make_shared<TitleList>(*fTitles) : std::make_shared<TitleList>();
        ApplyQueueChanges(titles.get(), length, changed);
        fTitles = std::move(titles);
        fQueueVersion = version;
    }
    fMirror.Publish(fTitles, current);
    return true;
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
                return connection.TakeError();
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
                case Transport::Previous: done = mpd_run_previous(c); break;
                case Transport::Play: done = mpd_run_play(c); break;
                case Transport::Pause: done = mpd_run_pause(c, true); break;
                case Transport::Stop: done = mpd_run_stop(c); break;
                case Transport::Next: done = mpd_run_next(c); break;
            }
            break;
    }
    if (done)
        return B_OK;
    const status_t error = connection.TakeError();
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

// Sleeps until timeout passes or the session stops; commands that arrive
// meanwhile fail at once, since there is no MPD to run them.
bool MpdSession::WaitForWakeUp(bigtime_t timeout)
{
    const bigtime_t until = system_time() + timeout;
    while (!fStopping) {
        const bigtime_t left = until - system_time();
        if (left <= 0)
            return false;
        pollfd wake{fWakeFd, POLLIN, 0};
        if (poll(&wake, 1, int((left + 999) / 1000)) > 0) {
            DrainWakeUps();
            FailPendingCommands(B_NO_INIT);
        }
    }
    return true;
}

void MpdSession::DrainWakeUps()
{
    uint64_t count;
    [[maybe_unused]] ssize_t got = read(fWakeFd, &count, sizeof count);
}

void MpdSession::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(fWakeFd, &one, sizeof one);
}

void MpdSession::Report(const std::string& line)
{
    std::fprintf(stderr, "quorvant-player: %s\n", line.c_str());
}

}  // namespace player
