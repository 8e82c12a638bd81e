/*
 * Plays MPD's side ahead of time: the answers are written into one end of a socket pair before
 * libmpdclient gets the other, so one thread can serve both sides.
 */
#include "FedMpd.h"

#include <mpd/async.h>
#include <mpd/client.h>

#include <csignal>
#include <cstdlib>

#include <sys/socket.h>
#include <unistd.h>

namespace playerfuzz {

FedMpd::FedMpd(std::string_view answers)
{
    if (answers.size() > kMaxFedBytes)
        std::abort();  // the caller's bound, so the buffers below never fill
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    fServer = ends[1];
    for (size_t sent = 0; sent < answers.size();) {
        const ssize_t wrote = write(fServer, answers.data() + sent, answers.size() - sent);
        if (wrote <= 0)
            std::abort();
        sent += size_t(wrote);
    }
    // Closes only this direction, so the client can still send its commands.
    shutdown(fServer, SHUT_WR);
    mpd_async* async = mpd_async_new(ends[0]);
    if (async == nullptr) {
        close(ends[0]);
        return;
    }
    // The greeting is given here, so libmpdclient does not look for one in the answers.
    fConnection.emplace(mpd_connection_new_async(async, "OK MPD 0.23.5"));
}

FedMpd::~FedMpd()
{
    fConnection.reset();
    if (fServer >= 0)
        close(fServer);
}

}  // namespace playerfuzz
