#include "SignalSource.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace remote {

namespace {

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
        sigaddset(&set, sig);
    return set;
}

}  // namespace

void SignalSource::BlockStopSignals()
{
    const sigset_t set = StopSignals();
    // A new thread inherits its creator's mask, so blocking first covers threads started later.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

SignalSource::SignalSource(SourceLoop& loop) : fLoop(loop)
{
    const sigset_t set = StopSignals();
    fFd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalSource::~SignalSource()
{
    if (fFd >= 0)
        close(fFd);
}

void SignalSource::Ready(short /*revents*/, bigtime_t /*now*/)
{
    signalfd_siginfo info;
    const ssize_t got = read(fFd, &info, sizeof info);
    // A full record or a lasting read error ends the loop; EAGAIN and EINTR leave it running.
    if (got == ssize_t(sizeof info) || (got < 0 && errno != EAGAIN && errno != EINTR))
        fLoop.Quit(0);
}

}  // namespace remote
