/*
 * Keeps one descriptor open for a derived source and opens it again after a loss. fFd is the
 * state: while it is negative, Deadline asks for a wake-up and TimeReached tries to open;
 * otherwise Ready reads and hands the bytes on. The derived class supplies Open, Line and Bytes,
 * and hears of each change through Opened and Closed.
 */
#include "ReconnectingSource.h"

#include "Say.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace remote {

ReconnectingSource::ReconnectingSource() : fLink(Say)
{
}

ReconnectingSource::~ReconnectingSource()
{
    // Closed is not called from here: the derived part of the object is already gone.
    if (fFd >= 0)
        close(fFd);
}

// An ordinary failure to open also returns 0, as the source then waits for its retry; only a
// refusal gives an error.
int ReconnectingSource::Start(bigtime_t now)
{
    const Opening opening = TryOpen(now);
    return opening.refused ? opening.error : 0;
}

std::string ReconnectingSource::Refusal(int error) const
{
    return Line(Change::Refused, error, strerror(error));
}

std::string ReconnectingSource::DeviceLine(Change change, const std::string& path,
    const std::string& why)
{
    switch (change) {
    case Change::CannotOpen:
        return "cannot open " + path + " (" + why + "); waiting for it";
    case Change::Refused:
        return "cannot read " + path + ": " + why;
    case Change::Lost:
        return "lost " + path + " (" + why + "); waiting for it to come back";
    case Change::Opened:
        return {};
    case Change::OpenedAgain:
        return "reading " + path + " again";
    }
    return {};
}

std::optional<bigtime_t> ReconnectingSource::Deadline() const
{
    if (fFd >= 0)
        return std::nullopt;
    return fLink.RetryAt();
}

void ReconnectingSource::TimeReached(bigtime_t now)
{
    if (fFd < 0)
        TryOpen(now);
}

ReconnectingSource::Opening ReconnectingSource::TryOpen(bigtime_t now)
{
    const Opening opening = Open();
    if (opening.fd < 0) {
        // A refusal at the start is said by Refusal as the source stops;
        // later, the outage it falls in was said already.
        fLink.Failed(now,
            opening.refused ? std::string()
                            : Line(Change::CannotOpen, opening.error, strerror(opening.error)));
        return opening;
    }
    fFd = opening.fd;
    // The wording is picked before Up runs, while fLink can still tell whether there was an
    // outage.
    fLink.Up(now, Line(fLink.IsDown() ? Change::OpenedAgain : Change::Opened, 0, {}));
    Opened();
    return opening;
}

void ReconnectingSource::Lost(const std::string& reason, bigtime_t now)
{
    // The reason is already text, so close cannot spoil it by changing errno. fFd is negative
    // before Closed runs, and from then on Deadline gives the retry time.
    close(fFd);
    fFd = -1;
    Closed();
    fLink.Failed(now, Line(Change::Lost, 0, reason));
}

void ReconnectingSource::Ready(short revents, bigtime_t now)
{
    char bytes[4096];
    // Reading comes before looking at revents, so bytes that arrived ahead of a hang-up are still
    // delivered. EAGAIN or EINTR alone leaves the source open; together with a hang-up or error
    // flag it counts as a loss.
    const ssize_t got = read(fFd, bytes, sizeof bytes);
    if (got > 0)
        Bytes(std::string_view(bytes, size_t(got)), now);
    else if (got == 0)
        Lost("end of input", now);
    else if (errno != EAGAIN && errno != EINTR)
        Lost(strerror(errno), now);
    else if (revents & (POLLHUP | POLLERR | POLLNVAL))
        Lost("hung up", now);
}

}  // namespace remote
