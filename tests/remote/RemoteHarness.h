// What the remote's process tests share: a stand-in front end that records
// the keys it gets, and a way to run quorvant-remote and collect what it
// printed. Used from the test's own thread.
#pragma once

#include "TestSupport.h"

#include <chrono>
#include <string>
#include <vector>

namespace remotetest {

using namespace std::chrono_literals;

// Key names ("up", "down", "ok", "cancel"; other codes in hex) of the codes
// recorded so far.
std::vector<std::string> RecordedKeys(const std::string& logPath);

// Serves the front end's signature in a child process until destroyed.
class KeyReceiver {
public:
    explicit KeyReceiver(const testsupport::TempDir& dir);

    // False when it did not come up.
    bool Ready() const { return fReady; }
    std::vector<std::string> Keys() const { return RecordedKeys(fLog); }
    // Waits until at least count keys came; returns them all.
    std::vector<std::string> WaitForKeys(size_t count,
        std::chrono::milliseconds timeout = 10000ms) const;
    void Stop() { fProcess.Stop(); }

private:
    std::string fLog;
    testsupport::ChildProcess fProcess;
    bool fReady = false;
};

// True while some process serves the front end's signature.
bool FrontEndServed();

struct RemoteRun {
    int exitCode = -1000;   // ChildProcess::ExitCode, or -1000 when it did not end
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

std::vector<std::string> Lines(const std::string& text);
size_t CountOf(const std::string& text, const std::string& part);

}  // namespace remotetest
