// The media buttons as one table for every source: each step presses one
// button once, and MPD's own status (through mpc) must then show what the
// button does, with quorvant-player --mpd between the remote and MPD. The
// front end stand-in must get none of them. Test thread only.
#pragma once

#include "MpdServer.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <SupportDefs.h>

#include <optional>
#include <string>
#include <vector>

namespace remotetest {

struct MediaStep {
    const char* button;  // the kernel's name, which lircd's namespace shares
    uint16 code;         // its input key code
    const char* state;   // "playing", "paused" or "stopped"
    int song;            // 1-based queue position to see, or 0 for any
    int volume;          // the level to see
};

const std::vector<MediaStep>& MediaSteps();

// A private MPD (by default with a software mixer, so it has a volume)
// with the usual songs queued and stopped, and quorvant-player --mpd
// serving it.
class MediaPlayerRig {
public:
    explicit MediaPlayerRig(const testsupport::TempDir& dir, const std::string& mixer = "software");

    // Why the rig cannot run here (tools missing), or empty.
    const std::string& Unavailable() const { return fUnavailable; }
    // Empty once everything answers; else what went wrong.
    const std::string& Problem() const { return fProblem; }

    // Waits until MPD shows the step's outcome.
    testing::AssertionResult WaitFor(const MediaStep& step);

private:
    std::string fUnavailable;
    std::string fProblem;
    std::optional<playertest::MpdServer> fMpd;
    testsupport::ChildProcess fPlayer;
    std::string fPlayerErr;
};

}  // namespace remotetest
