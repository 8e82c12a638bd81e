// The ways quorvant-remote runs, one function each; each returns the
// process's exit code. Called from main's thread.
#pragma once

#include "Bindings.h"
#include "CommandLine.h"

namespace remote {

// 0 when the front end took every key and the player every command; 1
// (with one line on stderr) at the first that was not taken: the program
// is not running, did not answer in time, or the player refused.
int RunSend(const SendCommand& command);
// 1 when standard input is not a terminal.
int RunTerminal(const TerminalCommand& command);
int RunLirc(const LircCommand& command, const Bindings& bindings);
// 1 when the device cannot be opened for a reason other than its absence.
int RunEvdev(const EvdevCommand& command, const Bindings& bindings);
// 1 when the device cannot be opened for a reason other than its absence,
// or is not a CEC adapter we can follow.
int RunCec(const CecCommand& command);

}  // namespace remote
