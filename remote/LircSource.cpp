/*
 * Supplies what ReconnectingSource needs for a Unix stream socket: how to open it, what to say
 * about each change, and what to do with the bytes. Bytes pass through the line splitter and the
 * decoder, then the bindings turn a button name into an action for the sink. The base class owns
 * the descriptor once Open has returned it and decides when to open again.
 */
#include "LircSource.h"

#include "LircDecoder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace remote {

namespace {

// lircd's lines are well under this; a longer one is not a button.
constexpr size_t kMaxLineLength = 512;

// What a file that is not a socket is, for the line that refuses it.
std::string KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "something else";
}

}  // namespace

LircSource::LircSource(std::string socketPath, const Bindings& bindings, KeySink& sink)
    : fPath(std::move(socketPath)), fBindings(bindings), fSink(sink), fLines(kMaxLineLength)
{
}

LircSource::Opening LircSource::Open()
{
    // The path must leave room for a terminating NUL: with a 108-byte sun_path, 107 characters is
    // the longest that passes. The zeroed address below supplies that NUL.
    if (fPath.empty() || fPath.size() >= sizeof(sockaddr_un::sun_path))
        return Failure(ENAMETOOLONG, true);
    // connect gives ECONNREFUSED for a file as for a socket nobody serves.
    struct stat info {};
    // A failed stat is no refusal: a path that does not exist yet goes on to socket and connect,
    // whose failure is reported without the refusal flag.
    if (stat(fPath.c_str(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
        fNotSocket = KindOf(info.st_mode);
        return Failure(ENOTSOCK, true);
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, fPath.data(), fPath.size());

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Failure(errno);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(fd);
        return Failure(error);
    }
    return { fd };
}

// The Refused text for a non-socket relies on fNotSocket, which Open fills just before it fails
// with ENOTSOCK.
std::string LircSource::Line(Change change, int error, const std::string& why) const
{
    switch (change) {
    case Change::CannotOpen:
        return "cannot reach lircd at " + fPath + " (" + why + "); retrying";
    case Change::Refused:
        if (error == ENAMETOOLONG)
            return "'" + fPath + "' cannot be a socket path";
        return "cannot read buttons from " + fPath + ": it is " + fNotSocket
            + ", not lircd's socket (" + why + "); give lircd's socket with --socket";
    case Change::Lost:
        return "lost lircd at " + fPath + " (" + why + "); reconnecting";
    case Change::Opened:
    case Change::OpenedAgain:
        return "reading buttons from lircd at " + fPath;
    }
    return {};
}

void LircSource::Bytes(std::string_view bytes, bigtime_t now)
{
    // One read may complete several lines or none. The button's name points into `line`, so it is
    // looked up before the callback returns; lines that do not decode and names without a binding
    // are dropped.
    fLines.Feed(bytes, [&](std::string_view line) {
        const std::optional<LircButton> button = DecodeLircLine(line);
        if (!button)
            return;
        if (const RemoteAction* action = fBindings.ForLircName(button->name))
            fSink.Act(*action, button->repeat, now);
    });
}

}  // namespace remote
