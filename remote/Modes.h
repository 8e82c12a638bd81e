// The four ways quorvant-remote runs, one function each; each returns the
// process's exit code. Called from main's thread.
#pragma once

#include "CommandLine.h"

namespace remote {

// 0 when the front end took every key; 1 (with one line on stderr) when it
// is not running, or did not take a key within kSendReceiptTimeout.
int RunSend(const SendCommand& command);
// 1 when standard input is not a terminal.
int RunTerminal(const TerminalCommand& command);
int RunLirc(const LircCommand& command);
// 1 when the device cannot be opened for a reason other than its absence.
int RunEvdev(const EvdevCommand& command);

}  // namespace remote
