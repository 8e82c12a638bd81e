// Turns bytes typed on a terminal in raw mode into remote keys: arrow Up and
// Down (ESC [ A / ESC [ B, ESC O A / ESC O B, with or without modifier
// parameters), k and j, Enter (CR or LF; CR LF counts once), Backspace
// (DEL or BS), and a lone Escape. An Escape starts every arrow sequence, so
// it counts as Cancel only when nothing follows it within kLoneEscapeDelay;
// the caller passes the time in and calls Expire at Deadline(). Space,
// '>', '<', '+', '-' and 's' are the player's toggle, next, previous,
// volume up, volume down and stop. q, Ctrl-C and Ctrl-D ask to quit.
// Pure; owned by one thread.
#pragma once

#include "PlayerCommand.h"
#include "RemoteKey.h"

#include <SupportDefs.h>

#include <optional>
#include <vector>

namespace remote {

struct TerminalInput {
    enum class Kind { Key, Player, Quit };
    Kind kind = Kind::Key;
    RemoteKey key = RemoteKey::Up;
    PlayerCommand command;  // Player

    bool operator==(const TerminalInput&) const = default;
};

class TerminalDecoder {
public:
    static constexpr bigtime_t kLoneEscapeDelay = 50000;

    // Decodes the bytes read at time now.
    std::vector<TerminalInput> Feed(const char* bytes, size_t size, bigtime_t now);
    // When Expire must be called next, if an Escape is waiting.
    std::optional<bigtime_t> Deadline() const;
    // Settles a waiting Escape once its time has passed.
    std::vector<TerminalInput> Expire(bigtime_t now);

private:
    enum class State { Ground, Escape, Sequence };

    void Ground(unsigned char byte, bigtime_t now, std::vector<TerminalInput>& out);
    void InSequence(unsigned char byte, bigtime_t now, std::vector<TerminalInput>& out);

    State fState = State::Ground;
    bigtime_t fEscapeDeadline = 0;
    size_t fSequenceLength = 0;
    bool fControlSequence = false;  // CSI (ESC [) rather than SS3 (ESC O)
    bool fLastWasCarriageReturn = false;
};

}  // namespace remote
