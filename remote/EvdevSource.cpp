/*
 * Feeds a device's input records to the key sink and keeps trying to reopen the device while it is
 * away. fFd is the state: while it is -1, Deadline offers fRetryAt and TimeReached tries Open
 * again; once it is open, Ready reads and passes records through Record. Lost leads from open back
 * to waiting, and fOutageReported keeps an outage to one line when it begins and one when it ends.
 */
#include "EvdevSource.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace remote {

namespace {

bool MeansNotThere(int error)
{
    return error == ENOENT || error == ENODEV || error == ENXIO;
}

}  // namespace

EvdevSource::EvdevSource(std::string devicePath, bool grab, KeySink& sink, EventLoop& loop)
    : fPath(std::move(devicePath)), fGrab(grab), fSink(sink), fLoop(loop)
{
}

EvdevSource::~EvdevSource()
{
    if (fFd >= 0)
        close(fFd);
}

int EvdevSource::Start(bigtime_t now)
{
    const int error = Open(now);
    if (error == 0)
        return 0;
    if (!MeansNotThere(error))
        return error;
    fprintf(stderr, "quorvant-remote: cannot open %s (%s); waiting for it\n", fPath.c_str(),
        strerror(error));
    // Makes the later successful Open announce that the device is there.
    fOutageReported = true;
    return 0;
}

std::optional<bigtime_t> EvdevSource::Deadline() const
{
    if (fFd >= 0)
        return std::nullopt;
    return fRetryAt;
}

void EvdevSource::TimeReached(bigtime_t now)
{
    // The result is not needed: a failed Open has already scheduled the next try, whatever the
    // error.
    if (fFd < 0)
        Open(now);
}

int EvdevSource::Open(bigtime_t now)
{
    // Without O_NONBLOCK, opening a FIFO would block until a writer appears, and the loop with it.
    const int fd = open(fPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        fRetryAt = now + fBackoff.Next();
        return error;
    }
    struct stat info {};
    // A directory opens read-only without error but cannot be read, so it is refused here.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        fRetryAt = now + fBackoff.Next();
        return EISDIR;
    }
    fFd = fd;
    fPlainFile = S_ISREG(info.st_mode);
    fBackoff.Reset();
    fRecords.Reset();
    if (fOutageReported)
        fprintf(stderr, "quorvant-remote: reading %s again\n", fPath.c_str());
    fOutageReported = false;
    if (fGrab)
        Grab();
    return 0;
}

void EvdevSource::Grab()
{
    // Tried on each open, since a grab ends with its descriptor; the flag only silences repeated
    // messages.
    if (ioctl(fFd, EVIOCGRAB, 1) == 0 || fGrabFailureReported)
        return;
    // A FIFO or plain file (ENOTTY, EINVAL) cannot be grabbed and needs no
    // grab; anything else means the keys also reach other programs.
    if (errno != ENOTTY && errno != EINVAL) {
        fprintf(stderr,
            "quorvant-remote: cannot take %s for itself (%s); its keys also reach "
            "other programs\n",
            fPath.c_str(), strerror(errno));
    }
    fGrabFailureReported = true;
}

void EvdevSource::Lost(const std::string& reason, bigtime_t now)
{
    close(fFd);
    fFd = -1;
    fRecords.Reset();
    if (!fOutageReported) {
        fprintf(stderr, "quorvant-remote: lost %s (%s); waiting for it to come back\n",
            fPath.c_str(), reason.c_str());
        fOutageReported = true;
    }
    // A successful Open has reset the delay, so this waits 100 ms, and 200 ms follow if that retry
    // fails.
    fRetryAt = now + fBackoff.Next();
}

void EvdevSource::Ready(short revents, bigtime_t now)
{
    char bytes[128 * sizeof(input_event)];
    // Read before looking at revents, so records still waiting at a hang-up are delivered first.
    const ssize_t got = read(fFd, bytes, sizeof bytes);
    if (got > 0) {
        fRecords.Feed(std::string_view(bytes, size_t(got)),
            [&](const input_event& event) { Record(event, now); });
    } else if (got == 0 && fPlainFile) {
        fLoop.Quit(0);
    } else if (got == 0) {
        Lost("end of input", now);
    } else if (errno != EAGAIN && errno != EINTR) {
        Lost(strerror(errno), now);
    } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        Lost("hung up", now);
    }
}

void EvdevSource::Record(const input_event& event, bigtime_t now)
{
    const std::optional<InputKey> key = DecodeInputEvent(event);
    if (key)
        fSink.Key(key->key, key->autorepeat ? 1 : 0, now);
}

}  // namespace remote
