// The players the key bench runs the front end against: quorvant-player on
// a playlist file or on a private MPD (started here), as child processes,
// and the reference round trip to whichever one is running. Bench thread.
#pragma once

#include <SupportDefs.h>
#include <TestSupport.h>

#include <memory>
#include <string>

namespace playertest {
class MpdServer;
}  // namespace playertest

namespace keybench {

std::string Title(int32 index);

// quorvant-player --playlist with entries titles; false when it never
// listed them all.
bool StartPlaylistPlayer(const testsupport::TempDir& dir, int32 entries,
    testsupport::ChildProcess* player);

// A private MPD holding entries songs, and quorvant-player --mpd mirroring it.
class MpdPlayer {
public:
    explicit MpdPlayer(int32 entries);
    ~MpdPlayer();
    // Empty when running, else why not.
    const std::string& Problem() const { return fProblem; }

private:
    std::unique_ptr<playertest::MpdServer> fServer;
    testsupport::ChildProcess fPlayer;
    std::string fProblem;
};

// Median microseconds of an entry-title request and its reply from this
// process to the running player, made the way the front end makes them.
double TitleRoundTrip(int32 entries, int rounds);

}  // namespace keybench
