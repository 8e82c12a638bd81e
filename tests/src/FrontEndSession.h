// A running front end on the headless display, talking to a fake player,
// both child processes of the test in a private runtime directory. Keys go
// in with a one-way BMessenger send; what the front end did comes back as
// the fake player's request log and as screen snapshots. Test thread only.
#pragma once

#include "Snapshot.h"

#include <Rect.h>
#include <SupportDefs.h>
#include <TestSupport.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace frontendtest {

// The requests the front end makes, as the fake player describes them.
inline const std::string kCountRequest = "PCNT direct:Entry direct:Playlist";
inline const std::string kCurrentTitleRequest = "PGET index:Entry:-2 direct:Playlist";
std::string TitleRequest(int32 index);
std::string PlayRequest(int32 index);

struct SessionOptions {
    std::string table;  // the fake player's table (FakePlayer.h)
    std::string screen = "1152x864";
    bool startPlayer = true;
    // The player is started, then stopped (SIGSTOP) before the front end.
    bool playerStopped = false;
    std::vector<std::string> frontEndArgs = {};  // after the program's name
    // QUORVANT_PLAYER_TIMEOUT for the front end; empty: 0.5 s times Patience.
    std::string playerTimeout {};
};

// How many times longer than on an idle machine a wait may take: 4 under a
// sanitizer, else 1, times QUORVANT_TEST_PATIENCE when set (a loaded machine).
double Patience();
std::chrono::milliseconds Patient(std::chrono::milliseconds wait);

// What `quorvant-remote send` did: its exit code (-signal when killed),
// its standard error, and how long it took.
struct RemoteSend {
    int exitCode = -1;
    std::string err;
    std::chrono::milliseconds took {};
};

class FrontEndSession {
public:
    explicit FrontEndSession(const SessionOptions& options);
    ~FrontEndSession();

    // The main screen's frame, as the front end sees it.
    BRect Frame() const { return fFrame; }

    void StartPlayer();
    void StopPlayer();
    // SIGSTOP and SIGCONT to the player's pid: it stops reading, as a player
    // stuck in a call of its own would.
    void PausePlayer();
    void ResumePlayer();
    // Rewrites the table and waits until the player has read it.
    void SetTable(const std::string& table);

    void Key(uint32 what);
    // Runs `quorvant-remote send KEY` and waits for it to end.
    RemoteSend SendWithRemote(const std::string& key);
    // Returns once the window thread has been round its loop at least once
    // after everything sent so far: two more pulses' title requests.
    void Settle();
    // Sends the keys in order, then settles once. Settling counts pulses,
    // and the size watch checks on every 41st: a test that wants no check
    // in its way keeps to a few dozen pulses.
    void Keys(const std::vector<uint32>& keys);

    std::vector<std::string> Requests() const;
    // The fake player's request log, and the socket it listens on.
    std::string RequestLog() const { return fDir.File("requests.log"); }
    std::string PlayerSocket() const;
    size_t CountRequests(const std::string& line) const;
    // Requests other than the pulse's current-title request, from index from on.
    std::vector<std::string> RequestsSince(size_t from) const;
    // Waits until condition holds for the request log; false on timeout.
    bool WaitForRequests(const std::function<bool(const std::vector<std::string>&)>& condition,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

    Snapshot Shot();
    // The file the last Shot was read from (until the next Shot).
    std::string ShotPath() const { return fDir.File("shot.png"); }
    // Takes snapshots until one satisfies condition; the last one taken.
    Snapshot WaitForShot(const std::function<bool(const Snapshot&)>& condition,
        bool* satisfied = nullptr,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    bool FrontEndRunning();
    pid_t FrontEndPid() const { return fFrontEnd.Pid(); }

private:
    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::TempDir fDir;
    testsupport::Watchdog fWatchdog;
    testsupport::ChildProcess fPlayer;
    testsupport::ChildProcess fFrontEnd;
    BRect fFrame;
};

// Where things are on the screen, in window coordinates, worked out with the
// panels' own frames and the kit's fonts and row rule.
// Playlist row (before any scrolling), as the list lays it out.
BRect RowFrame(BRect windowFrame, int32 row);
// A small square inside the marker of the panel whose frame starts at panelLeftTop.
BRect MarkerProbe(BRect windowFrame, BPoint panelLeftTop);
// The box that transport label 0..5 is drawn in.
BRect LabelBox(BRect windowFrame, int32 label);
// The whole transport bar, the whole playlist panel, the title band.
BRect BarFrame(BRect windowFrame);
BRect PlaylistFrame(BRect windowFrame);
BRect TitleFrame(BRect windowFrame);

}  // namespace frontendtest
