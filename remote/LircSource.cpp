/*
 * Keeps a non-blocking socket to lircd and alternates between two states. While connected it
 * offers a descriptor and no deadline, and bytes flow from Ready through the line splitter and
 * decoder to the sink. While disconnected it offers only a retry time, and TimeReached tries to
 * connect again. Both failure paths share one flag, so a lost connection and the failed retries
 * after it print a single message.
 */
#include "LircSource.h"

#include "LircDecoder.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace remote {

namespace {

// lircd's lines are well under this; a longer one is not a button.
constexpr size_t kMaxLineLength = 512;

}  // namespace

LircSource::LircSource(std::string socketPath, KeySink& sink)
    : fPath(std::move(socketPath)), fSink(sink), fLines(kMaxLineLength)
{
}

LircSource::~LircSource()
{
    if (fFd >= 0)
        close(fFd);
}

status_t LircSource::Start(bigtime_t now)
{
    // One byte must remain for the terminating zero: where sun_path holds 108 bytes, a path of 107
    // passes and 108 is refused.
    if (fPath.empty() || fPath.size() >= sizeof(sockaddr_un::sun_path))
        return B_BAD_VALUE;
    Connect(now);
    return B_OK;
}

std::optional<bigtime_t> LircSource::Deadline() const
{
    if (fFd >= 0)
        return std::nullopt;
    return fRetryAt;
}

void LircSource::TimeReached(bigtime_t now)
{
    if (fFd < 0)
        Connect(now);
}

void LircSource::Connect(bigtime_t now)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, fPath.data(), fPath.size());

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        fFd = fd;
        fBackoff.Reset();
        // A new stream must not continue a line cut off in the old one.
        fLines.Reset();
        fprintf(stderr, "quorvant-remote: reading buttons from lircd at %s\n", fPath.c_str());
        fOutageReported = false;
        return;
    }
    // Saved first, because close may overwrite errno.
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (!fOutageReported) {
        fprintf(stderr, "quorvant-remote: cannot reach lircd at %s (%s); retrying\n", fPath.c_str(),
            strerror(error));
        fOutageReported = true;
    }
    fRetryAt = now + fBackoff.Next();
}

void LircSource::Disconnect(const std::string& reason, bigtime_t now)
{
    close(fFd);
    // Marks the source as disconnected, which enables the deadline and keeps the destructor from
    // closing the descriptor twice.
    fFd = -1;
    fLines.Reset();
    if (!fOutageReported) {
        fprintf(stderr, "quorvant-remote: lost lircd at %s (%s); reconnecting\n", fPath.c_str(),
            reason.c_str());
        fOutageReported = true;
    }
    fRetryAt = now + fBackoff.Next();
}

void LircSource::Ready(short /*revents*/, bigtime_t now)
{
    char bytes[4096];
    // One read per call is enough: poll reports the socket again while bytes remain.
    const ssize_t got = read(fFd, bytes, sizeof bytes);
    if (got > 0) {
        fLines.Feed(std::string_view(bytes, size_t(got)),
            [&](std::string_view line) { Line(line, now); });
    } else if (got == 0) {
        Disconnect("it closed the connection", now);
    } else if (errno != EAGAIN && errno != EINTR) {
        Disconnect(strerror(errno), now);
    }
}

void LircSource::Line(std::string_view line, bigtime_t now)
{
    const std::optional<LircButton> button = DecodeLircLine(line);
    if (!button)
        return;
    const std::optional<RemoteKey> key = KeyForLircName(button->name);
    if (key)
        fSink.Key(*key, button->repeat, now);
}

}  // namespace remote
