// What the remote's process tests share: a stand-in front end that records
// the keys it gets, and a way to run quorvant-remote and collect what it
// printed. Used from the test's own thread.
#pragma once

#include "TestSupport.h"

#include <SupportDefs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace remotetest {

using namespace std::chrono_literals;

// Key names ("up", "down", "ok", "cancel"; other codes in hex) of the codes
// recorded so far.
std::vector<std::string> RecordedKeys(const std::string& logPath);

// Serves the front end's signature in a child process until destroyed.
// A receiver that takes nothing accepts each connection and closes it once
// a frame has come, unread and unanswered, as a front end shedding
// connections would.
class KeyReceiver {
public:
    enum class Kind { TakesKeys, TakesNothing };
    explicit KeyReceiver(const testsupport::TempDir& dir, Kind kind = Kind::TakesKeys);

    // False when it did not come up.
    bool Ready() const { return fReady; }
    std::vector<std::string> Keys() const { return RecordedKeys(fLog); }
    // Waits until at least count keys came; returns them all.
    std::vector<std::string> WaitForKeys(size_t count,
        std::chrono::milliseconds timeout = 10000ms) const;
    void Stop() { fProcess.Stop(); }
    testsupport::ChildProcess& Process() { return fProcess; }

private:
    std::string fLog;
    testsupport::ChildProcess fProcess;
    bool fReady = false;
};

// True while some process serves the front end's signature.
bool FrontEndServed();

// The real quorvant-player in a child process until destroyed: its demo
// playlist, not moving on by itself, unless args say otherwise.
class PlayerProcess {
public:
    explicit PlayerProcess(const testsupport::TempDir& dir,
        std::vector<std::string> args = { "--advance-every", "0" });

    // False when it did not come up.
    bool Ready() const { return fReady; }
    testsupport::ChildProcess& Process() { return fProcess; }
    std::string Err() const { return testsupport::ReadFile(fErr); }

private:
    std::string fErr;
    testsupport::ChildProcess fProcess;
    bool fReady = false;
};

// Asks the player for a volume change itself; the level its reply gives,
// or nullopt.
std::optional<int32> PlayerVolumeAfter(uint32 what);

struct RemoteRun {
    int exitCode = -1000;  // ChildProcess::ExitCode, or -1000 when it did not end
    std::string out;
    std::string err;
};

// Runs quorvant-remote with args to its end (stdin /dev/null).
RemoteRun RunRemote(const std::vector<std::string>& args, const testsupport::TempDir& dir,
    std::chrono::milliseconds timeout = 10000ms);

// quorvant-remote with args in the background, stderr to a file.
class RemoteProcess {
public:
    RemoteProcess(const std::vector<std::string>& args, const testsupport::TempDir& dir,
        const std::string& stdinPath = "");

    testsupport::ChildProcess& Process() { return fProcess; }
    std::string Err() const { return testsupport::ReadFile(fErr); }
    // Waits until stderr contains text.
    bool WaitForErr(const std::string& text, std::chrono::milliseconds timeout = 10000ms) const;
    // Stops it with signal; its exit code.
    int StopWith(int signal);

private:
    std::string fErr;
    testsupport::ChildProcess fProcess;
};

// What every process test of the remote starts from: a watchdog named after
// the test, a private runtime directory and a scratch folder.
class RemoteProcessTest : public ::testing::Test {
protected:
    RemoteProcessTest();

    // Starts the stand-in front end; false when it did not come up.
    bool StartReceiver();
    KeyReceiver& Receiver() { return *fReceiver; }

    testsupport::Watchdog fWatchdog;
    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::TempDir fDir;

private:
    std::optional<KeyReceiver> fReceiver;
};

std::vector<std::string> Lines(const std::string& text);
size_t CountOf(const std::string& text, const std::string& part);

}  // namespace remotetest
