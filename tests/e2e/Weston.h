// A weston compositor of the test's own, in a private runtime directory and
// stopped by its pid: on its x11 backend inside an Xvfb (a desktop shell
// with a panel, and an input seat), or on its headless backend (no seat).
// Clients reach it through ClientEnv(). Used from the test thread.
#pragma once

#include "Screenshot.h"
#include "Servers.h"

#include <TestSupport.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace e2e {

class Weston {
public:
    // Throws when weston does not come up; its log is in the message.
    static std::unique_ptr<Weston> OnX11(int width, int height);
    static std::unique_ptr<Weston> Headless(int width, int height);
    ~Weston();

    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR for a client of this compositor.
    std::map<std::string, std::string> ClientEnv() const;
    // The whole output, taken with weston-screenshooter.
    std::optional<Screenshot> Capture();
    std::string Log() const;
    // The X display weston's x11 backend draws on ("" on headless): where
    // key presses for its clients come from.
    std::string XDisplay() const { return fX ? fX->Display() : std::string(); }
    // SIGTERM to weston alone (its X server stays): how a compositor that
    // goes away looks to its clients.
    void Stop();

private:
    Weston() = default;
    void Start(const std::vector<std::string>& backendArgs,
        const std::map<std::string, std::string>& env);

    testsupport::TempDir fDir;
    std::unique_ptr<Xvfb> fX;
    testsupport::ChildProcess fProcess;
    int fCaptures = 0;
};

}  // namespace e2e
