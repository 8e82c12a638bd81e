// quorvant-player as a child process, and the front end's requests sent to
// it through the kit exactly as the front end sends them. The child serves
// the runtime directory of the calling test (QUORVANT_RUNTIME_DIR).
//
// One thread at a time.
#pragma once

#include "TestSupport.h"

#include <SupportDefs.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace playertest {

class PlayerProgram {
public:
    explicit PlayerProgram(const std::vector<std::string>& arguments,
        testsupport::SpawnOptions options = {});

    // Until the player's signature answers a count request (any reply).
    bool WaitUntilServing(std::chrono::milliseconds limit = std::chrono::seconds(10));
    std::string Stderr() const;
    std::string Stdout() const;
    testsupport::ChildProcess& Process() { return fProcess; }

private:
    testsupport::TempDir fDir;
    testsupport::ChildProcess fProcess;
};

// Where a request points: "Entry" i then "Playlist"; "Entry" (direct) then
// "Playlist"; "Player"; or "Playlist" alone.
// PlayerAtLevel: "Player", with the index as the int32 "volume" of a set-volume request.
enum class Target { Entry, Entries, Player, PlaylistOnly, PlayerAtLevel };

struct Reply {
    status_t sendStatus = B_ERROR;
    uint32 what = 0;
    std::optional<int32> result;
    std::optional<std::string> title;
    std::optional<int32> error;
    std::optional<int32> volume;
    int32 fieldCount = 0;
};

Reply SendRequest(uint32 what, Target target, int32 index = 0);

// The titles the player lists now (count, then one request per entry), or
// nullopt when the count has no "result".
std::optional<std::vector<std::string>> FetchPlaylist();
// The current title, or nullopt when the reply has none.
std::optional<std::string> FetchCurrentTitle();

}  // namespace playertest
