// A stand-in for an MPD that fails right after each connection has
// synchronized: it greets, answers "status" with an empty queue, and hangs
// up when the client goes idle. Real MPD cannot be made to do that on
// purpose; it is the case of a failure that repeats after every connect.
// It listens on a Unix socket in a temporary directory and counts the
// connections it accepted.
//
// The constructor starts its thread and the destructor stops it; the count
// may be read from any thread.
#pragma once

#include "TestSupport.h"

#include <atomic>
#include <string>
#include <thread>

namespace playertest {

class FlakyMpd {
public:
    FlakyMpd();
    ~FlakyMpd();
    FlakyMpd(const FlakyMpd&) = delete;
    FlakyMpd& operator=(const FlakyMpd&) = delete;

    bool Listening() const { return fListener >= 0; }
    const std::string& Socket() const { return fSocket; }
    int Connections() const { return fConnections; }

private:
    void Serve();
    void Converse(int client);

    testsupport::TempDir fDir;
    std::string fSocket;
    int fListener = -1;
    std::atomic<bool> fStopping { false };
    std::atomic<int> fConnections { 0 };
    std::thread fThread;
};

}  // namespace playertest
