// A stand-in for MPD that answers each command line as its script says,
// for the cases real MPD cannot be made to show: a server that fails right
// after each connection has synchronized, or one that claims a queue far
// larger than it sends. It greets, then hands every line to the script:
// an answer is written back (nothing for an empty one: the client waits),
// no answer hangs up. It listens on a Unix socket in a temporary directory
// and counts the connections it accepted.
//
// The constructor starts its thread and the destructor stops it; the count
// may be read from any thread. The script runs on the server's thread.
#pragma once

#include "TestSupport.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace playertest {

class ScriptedMpd {
public:
    using Script = std::function<std::optional<std::string>(std::string_view line)>;

    explicit ScriptedMpd(Script script);
    ~ScriptedMpd();
    ScriptedMpd(const ScriptedMpd&) = delete;
    ScriptedMpd& operator=(const ScriptedMpd&) = delete;

    bool Listening() const { return fListener >= 0; }
    const std::string& Socket() const { return fSocket; }
    int Connections() const { return fConnections; }

private:
    void Serve();
    void Converse(int client);

    const Script fScript;
    testsupport::TempDir fDir;
    std::string fSocket;
    int fListener = -1;
    std::atomic<bool> fStopping { false };
    std::atomic<int> fConnections { 0 };
    std::thread fThread;
};

// Answers "status" with an empty queue and hangs up when asked to idle.
ScriptedMpd::Script FailsAfterSynchronizing();

}  // namespace playertest
