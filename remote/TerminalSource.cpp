#include "TerminalSource.h"

#include <unistd.h>

#include <cerrno>

namespace remote {

TerminalSource::TerminalSource(int fd, KeySink& sink, SourceLoop& loop)
    : fFd(fd), fSink(sink), fLoop(loop)
{
}

void TerminalSource::Ready(short /*revents*/, bigtime_t now)
{
    char bytes[256];
    const ssize_t got = read(fFd, bytes, sizeof bytes);
    if (got > 0) {
        Deliver(fDecoder.Feed(bytes, size_t(got), now), now);
        return;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // End of input or a hung-up terminal: nobody is left to type.
    fLoop.Quit(0);
}

void TerminalSource::TimeReached(bigtime_t now)
{
    Deliver(fDecoder.Expire(now), now);
}

void TerminalSource::Deliver(const std::vector<TerminalInput>& inputs, bigtime_t now)
{
    for (const TerminalInput& input : inputs) {
        if (input.kind == TerminalInput::Kind::Quit) {
            fLoop.Quit(0);
            return;
        }
        // A terminal's own key repeat looks like fresh presses.
        if (input.kind == TerminalInput::Kind::Player)
            fSink.Command(input.command, 0, now);
        else
            fSink.Key(input.key, 0, now);
    }
}

}  // namespace remote
