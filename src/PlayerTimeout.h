// How long the front end waits for each answer of the player: far longer
// than a working player takes (well under a millisecond), short enough that
// a stopped one (SIGSTOP, a hung MPD call, a debugger) cannot hold the
// window. QUORVANT_PLAYER_TIMEOUT, in seconds, sets it. Any thread.
#pragma once

#include <SupportDefs.h>

namespace frontend {

inline constexpr const char* kPlayerTimeoutVariable = "QUORVANT_PLAYER_TIMEOUT";
inline constexpr bigtime_t kDefaultPlayerTimeout = 500000;
inline constexpr bigtime_t kMinPlayerTimeout = 10000;
inline constexpr bigtime_t kMaxPlayerTimeout = 60000000;

// Seconds, as a decimal number from 0.01 to 60: B_OK, else B_BAD_VALUE
// with *timeout unchanged.
status_t ParsePlayerTimeout(const char* text, bigtime_t* timeout);

// The environment's value when it parses, else the default; read once.
bigtime_t PlayerTimeout();

}  // namespace frontend
