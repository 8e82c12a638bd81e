// The three Quorvant programs run as separate processes for a test: a player
// endpoint, the front end and keys from quorvant-remote. All of them share a
// private runtime directory, so they never meet programs of other tests or
// of the machine. Every process is kept by its pid and stopped by it. Used
// from the test thread.
#pragma once

#include "ScreenLayout.h"
#include "Screenshot.h"

#include <TestSupport.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

class QuorvantSystem {
public:
    QuorvantSystem();
    ~QuorvantSystem();

    const std::string& RuntimeDir() const { return fRuntime.Path(); }
    std::string WorkFile(const std::string& name) const { return fWork.File(name); }

    // quorvant-player with these arguments; waits until it serves requests.
    void StartPlayer(const std::vector<std::string>& args,
        const std::map<std::string, std::string>& env = {});
    // SIGKILL, so nothing is tidied up: the way a crash looks to the others.
    void KillPlayer();
    testsupport::ChildProcess& Player() { return fPlayer; }

    // The front end on the headless backend at width x height.
    void StartHeadless(int width, int height);
    // The front end on the sdl backend on an X display.
    void StartSdl(const std::string& display, int width, int height);
    testsupport::ChildProcess& FrontEnd() { return fFrontEnd; }
    // When the front end was started (its window pulses from about then).
    std::chrono::steady_clock::time_point FrontEndStarted() const { return fFrontEndStarted; }
    const ScreenLayout& Layout() const { return fLayout; }

    // quorvant-remote send KEYS..., waiting for it to finish; its exit code.
    int Send(const std::vector<std::string>& keys);
    // Any other quorvant-remote mode, left running.
    testsupport::ChildProcess StartRemote(const std::vector<std::string>& args);

    // A fresh picture of the screen (headless snapshot or X screenshot).
    std::optional<Screenshot> Capture();
    // Captures until condition holds on the reading or timeout passes. On
    // failure the last picture is kept beside the test's logs and its path
    // and reading are in the returned message; empty on success.
    std::string WaitForScreen(const std::string& what,
        const std::function<bool(const ScreenReading&)>& condition,
        std::chrono::milliseconds timeout = 10s);

    // The tail of a program's log, for failure messages.
    std::string Logs() const;

private:
    void WaitForSocket(const std::string& part, testsupport::ChildProcess& process,
        const std::string& log);
    void StartFrontEnd(const std::map<std::string, std::string>& env, int width, int height);
    std::optional<Screenshot> CaptureHeadless(std::chrono::milliseconds timeout = 3s);
    std::optional<Screenshot> CaptureX();

    testsupport::TempDir fWork;
    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::ChildProcess fPlayer;
    testsupport::ChildProcess fFrontEnd;
    ScreenLayout fLayout { 1920, 1080 };
    std::string fDisplay;  // empty: headless
    std::chrono::steady_clock::time_point fFrontEndStarted;
    int fPlayerStarts = 0;
    int fCaptures = 0;
};

// Whether the process has a handler for signal (from /proc).
bool CatchesSignal(pid_t pid, int signal);

// Presses and releases each key (an Xlib keysym name: Up, Return,
// Escape...) on the X display, sent to the first window whose name holds
// window; the helper's exit code (0: all sent).
int PressKeys(const std::string& display, const std::string& window,
    const std::vector<std::string>& keysyms);

// A place for pictures of failed checks that outlives the test's temporary
// directory: $E2E_ARTIFACTS, else the working directory.
std::string ArtifactPath(const std::string& name);

}  // namespace e2e
