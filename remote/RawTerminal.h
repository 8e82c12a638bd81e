// Puts a terminal into raw input mode for as long as it lives and gives it
// back its saved modes on destruction. Output processing stays on, so
// messages still start at the left margin. Owned by the loop's thread.
#pragma once

#include <termios.h>

namespace remote {

class RawTerminal {
public:
    explicit RawTerminal(int fd);
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // False when fd is not a terminal or its modes could not be set.
    bool IsRaw() const { return fRaw; }

private:
    int fFd;
    termios fSaved {};
    bool fRaw = false;
};

}  // namespace remote
