// Real outside programs for the end-to-end tests, each started in its own
// temporary directory and stopped by the pid this test got for it: an MPD
// with a few generated FLAC files, a lircd with a small remote and no device,
// and an Xvfb X server. Used from the test thread.
#pragma once

#include <TestSupport.h>

#include <csignal>
#include <string>
#include <vector>

namespace e2e {

// Whether every tool is on PATH; otherwise the names that are missing.
std::string MissingTools(const std::vector<std::string>& tools);

class MpdServer {
public:
    // One 2-second track per title, in this order in MPD's queue.
    explicit MpdServer(const std::vector<std::string>& titles);
    ~MpdServer();

    // Starts mpd and fills its queue with the tracks when it is empty.
    void Start();
    // SIGKILL: MPD gets no chance to tidy up or save its state.
    void Kill();
    // MPD_HOST for clients.
    std::string Host() const { return fDir.File("socket"); }
    // Runs mpc with args against this server; its output.
    std::string Mpc(const std::vector<std::string>& args) const;

private:
    testsupport::TempDir fDir;
    testsupport::ChildProcess fProcess;
};

class Lircd {
public:
    Lircd();
    ~Lircd();

    std::string Socket() const { return fDir.File("lircd.sock"); }
    // Makes lircd tell its clients that this button of the remote was pressed.
    void Press(const std::string& button, int repeat = 0) const;
    // Clients lircd has accepted so far, irsend's own included.
    int AcceptedClients() const;

private:
    testsupport::TempDir fDir;
    testsupport::ChildProcess fProcess;
};

class Xvfb {
public:
    Xvfb(int width, int height);
    ~Xvfb();

    const std::string& Display() const { return fDisplay; }
    // SIGKILL to its pid: the server goes with no goodbye to its clients.
    void Kill() { fProcess.Stop(SIGKILL); }

private:
    testsupport::TempDir fDir;
    testsupport::ChildProcess fProcess;
    std::string fDisplay;
};

}  // namespace e2e
