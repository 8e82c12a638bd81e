#include "EvdevSource.h"

#include "Say.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace remote {

namespace {

bool MeansNotThere(int error)
{
    return error == ENOENT || error == ENODEV || error == ENXIO;
}

// 0 when fd is an input device or a FIFO of its records; otherwise why not.
int CheckInputDevice(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (S_ISFIFO(info.st_mode))
        return 0;
    int version = 0;
    return ioctl(fd, EVIOCGVERSION, &version) == 0 ? 0 : errno;
}

}  // namespace

EvdevSource::EvdevSource(std::string devicePath, bool grab, const Bindings& bindings, KeySink& sink)
    : fPath(std::move(devicePath)), fGrab(grab), fBindings(bindings), fSink(sink)
{
}

EvdevSource::Opening EvdevSource::Open()
{
    // Only a device that is not there (yet) is waited for at the start.
    const int fd = open(fPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failure(errno, !MeansNotThere(errno));
    if (const int refused = CheckInputDevice(fd); refused != 0) {
        close(fd);
        return Failure(refused, true);
    }
    return { fd };
}

void EvdevSource::Closed()
{
    fSink.ReleasedAll();
}

void EvdevSource::Opened()
{
    fRecords.Reset();
    if (fGrab)
        Grab();
}

std::string EvdevSource::Line(Change change, int error, const std::string& why) const
{
    if (change == Change::Refused && (error == ENOTTY || error == EINVAL)) {
        return "cannot read " + fPath + ": not an input device (" + why
            + "); give its /dev/input/event* device";
    }
    if (change == Change::Refused && error == EACCES) {
        return "cannot read " + fPath + ": " + why
            + "; the user needs the input group (usermod -aG input USER, then log in again)";
    }
    return DeviceLine(change, fPath, why);
}

void EvdevSource::Grab()
{
    if (ioctl(Fd(), EVIOCGRAB, 1) == 0 || fGrabFailureReported)
        return;
    // A FIFO (ENOTTY, EINVAL) cannot be grabbed and needs no grab; anything
    // else means the keys also reach other programs.
    if (errno != ENOTTY && errno != EINVAL) {
        Say("cannot take " + fPath + " for itself (" + strerror(errno)
            + "); its keys also reach other programs");
    }
    fGrabFailureReported = true;
}

void EvdevSource::Bytes(std::string_view bytes, bigtime_t now)
{
    fRecords.Feed(bytes, [&](const input_event& event) {
        const std::optional<InputAction> input = DecodeInputEvent(event, fBindings);
        if (!input)
            return;
        if (input->change == InputAction::Change::Release)
            fSink.Released(input->action, now);
        else
            fSink.Act(input->action, input->change == InputAction::Change::Autorepeat ? 1 : 0, now);
    });
}

}  // namespace remote
