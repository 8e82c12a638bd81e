// Helpers shared by the test suites: temporary directories, child processes
// stopped by their exact pid, a watchdog for anything that waits, and a
// private runtime directory so tests never reach each other's programs.
// Each helper is used from the test's own thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under $TMPDIR (or /tmp), removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return fPath; }
    std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

// Sets (or with nullptr unsets) one environment variable for its lifetime,
// then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string fName;
    std::optional<std::string> fOld;
};

// Points QUORVANT_RUNTIME_DIR at a fresh private directory for as long as it
// lives; children started meanwhile inherit it. Restores the old value.
class ScopedRuntimeDir {
public:
    ScopedRuntimeDir();
    ~ScopedRuntimeDir();
    ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
    ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;

    const std::string& Path() const { return fPath; }

private:
    TempDir fDir;
    std::string fPath;
    ScopedEnv fVariable;
};

struct SpawnOptions {
    std::map<std::string, std::string> env;  // added to (or replacing in) the inherited environment
    std::vector<std::string> unsetEnv;
    std::string stdoutPath;  // empty: inherit
    std::string stderrPath;  // empty: inherit
    std::string stdinPath;   // empty: /dev/null
};

// A child process. Stop and the destructor signal exactly this pid and reap
// it; nothing is ever looked up by name.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return fPid; }
    bool Started() const { return fPid > 0; }
    // True while the process has not exited (reaps it when it has).
    bool Running();
    void Signal(int signal) const;
    // Waits up to timeout for the exit; the wait status, or nullopt.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // Sends signal, waits up to grace, then SIGKILL; returns the wait status.
    int Stop(int signal = 15, std::chrono::milliseconds grace = std::chrono::milliseconds(3000));
    // The exit code when it exited normally, else -(signal number).
    static int ExitCode(int waitStatus);

private:
    pid_t fPid = -1;
    std::optional<int> fStatus;
};

// Aborts the whole test binary with a message when not disarmed in time, so
// a broken wait fails the run instead of hanging it.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    struct State;
    std::unique_ptr<State> fState;
};

// Polls condition every step until it holds (true) or timeout passes (false).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
    std::chrono::milliseconds step = std::chrono::milliseconds(5));

// Full path of a program built in this tree (quorvant, quorvant-player, …).
std::string BinaryPath(const std::string& name);
// Whether an external tool (mpd, lircd, Xvfb, …) can be found on PATH.
bool HaveTool(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace testsupport
