#include "TerminalDecoder.h"

namespace remote {

namespace {

constexpr unsigned char kEscape = 0x1b;
constexpr unsigned char kCtrlC = 0x03;
constexpr unsigned char kCtrlD = 0x04;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kDelete = 0x7f;
// Longest sequence worth following; anything longer is dropped.
constexpr size_t kMaxSequenceLength = 16;

TerminalInput Key(RemoteKey key)
{
    return TerminalInput { TerminalInput::Kind::Key, key, {} };
}

TerminalInput PlayerInput(PlayerCommand::Kind kind)
{
    return TerminalInput { TerminalInput::Kind::Player, RemoteKey::Up, PlayerCommand { kind } };
}

TerminalInput Quit()
{
    return TerminalInput { TerminalInput::Kind::Quit, RemoteKey::Up, {} };
}

}  // namespace

std::vector<TerminalInput> TerminalDecoder::Feed(const char* bytes, size_t size, bigtime_t now)
{
    // Must come before the new bytes are read. With ESC at time 0 and '[' at 60000, the deadline
    // of 50000 has passed: Cancel is reported and '[' is then an unknown key, not the start of a
    // sequence.
    std::vector<TerminalInput> out = Expire(now);
    for (size_t i = 0; i < size; i++) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        switch (fState) {
        case State::Ground:
            Ground(byte, now, out);
            break;
        case State::Escape:
            if (byte == '[' || byte == 'O') {
                fState = State::Sequence;
                fControlSequence = byte == '[';
                fSequenceLength = 0;
            } else if (byte == kEscape) {
                // The first Escape had nothing after it: a Cancel.
                out.push_back(Key(RemoteKey::Cancel));
                // The state stays Escape, because the second Escape now begins a wait of its own.
                fEscapeDeadline = now + kLoneEscapeDelay;
            } else {
                // Alt with a key: nothing the remote knows.
                fState = State::Ground;
            }
            break;
        case State::Sequence:
            InSequence(byte, now, out);
            break;
        }
    }
    return out;
}

void TerminalDecoder::Ground(unsigned char byte, bigtime_t now, std::vector<TerminalInput>& out)
{
    const bool afterCarriageReturn = fLastWasCarriageReturn;
    fLastWasCarriageReturn = byte == '\r';
    switch (byte) {
    case kEscape:
        fState = State::Escape;
        fEscapeDeadline = now + kLoneEscapeDelay;
        break;
    case '\r':
        out.push_back(Key(RemoteKey::Ok));
        break;
    case '\n':
        if (!afterCarriageReturn)
            out.push_back(Key(RemoteKey::Ok));
        break;
    case kDelete:
    case kBackspace:
        out.push_back(Key(RemoteKey::Cancel));
        break;
    case 'k':
        out.push_back(Key(RemoteKey::Up));
        break;
    case 'j':
        out.push_back(Key(RemoteKey::Down));
        break;
    case ' ':
        out.push_back(PlayerInput(PlayerCommand::Kind::Toggle));
        break;
    case '>':
        out.push_back(PlayerInput(PlayerCommand::Kind::Next));
        break;
    case '<':
        out.push_back(PlayerInput(PlayerCommand::Kind::Previous));
        break;
    case '+':
        out.push_back(PlayerInput(PlayerCommand::Kind::VolumeUp));
        break;
    case '-':
        out.push_back(PlayerInput(PlayerCommand::Kind::VolumeDown));
        break;
    case 's':
        out.push_back(PlayerInput(PlayerCommand::Kind::Stop));
        break;
    case 'q':
    case kCtrlC:
    case kCtrlD:
        out.push_back(Quit());
        break;
    default:
        break;
    }
}

void TerminalDecoder::InSequence(unsigned char byte, bigtime_t now, std::vector<TerminalInput>& out)
{
    fSequenceLength++;
    // Parameters are skipped only after ESC [, so ESC [ 1 ; 5 A passes over "1;5" and gives Up at
    // the A. After ESC O the very next byte ends the sequence.
    const bool parameter = fControlSequence && byte >= 0x20 && byte <= 0x3f;
    // The sixteenth parameter byte fails this test and ends the sequence without a key; the bytes
    // after it are read as ordinary input.
    if (parameter && fSequenceLength < kMaxSequenceLength)
        return;
    // Set before the call to Ground below, which may move the state to Escape again; resetting
    // afterwards would lose that new Escape.
    fState = State::Ground;
    if (byte == 'A')
        out.push_back(Key(RemoteKey::Up));
    else if (byte == 'B')
        out.push_back(Key(RemoteKey::Down));
    else if (byte < 0x20 || byte == kDelete)
        Ground(byte, now, out);  // a control byte cuts the sequence short and counts itself
}

std::optional<bigtime_t> TerminalDecoder::Deadline() const
{
    if (fState == State::Ground)
        return std::nullopt;
    return fEscapeDeadline;
}

std::vector<TerminalInput> TerminalDecoder::Expire(bigtime_t now)
{
    std::vector<TerminalInput> out;
    // A time equal to the deadline counts as expired, so a call made exactly at Deadline() settles
    // the wait.
    if (fState == State::Ground || now < fEscapeDeadline)
        return out;
    if (fState == State::Escape)
        out.push_back(Key(RemoteKey::Cancel));
    fState = State::Ground;  // an unfinished sequence is dropped
    return out;
}

}  // namespace remote
