/*
 * Saves the modes first; a failed setup leaves nothing to restore.
 */
#include "RawTerminal.h"

namespace remote {

RawTerminal::RawTerminal(int fd) : fFd(fd)
{
    if (tcgetattr(fFd, &fSaved) != 0)
        return;
    termios raw = fSaved;
    cfmakeraw(&raw);
    // cfmakeraw clears OPOST, without which ONLCR has no effect.
    raw.c_oflag |= OPOST | ONLCR;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    fRaw = tcsetattr(fFd, TCSANOW, &raw) == 0;
}

RawTerminal::~RawTerminal()
{
    if (fRaw)
        tcsetattr(fFd, TCSANOW, &fSaved);
}

}  // namespace remote
