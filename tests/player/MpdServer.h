// A private MPD for tests and benchmarks: its own config, music, database,
// state and unix socket inside a temporary directory, a null audio output,
// and the pid of the one mpd it started, which is the only process it
// ever signals. Queue changes "behind the player's back" go through mpc.
//
// One thread at a time.
#pragma once

#include "FlacWriter.h"
#include "TestSupport.h"

#include <Backoff.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace playertest {

struct Song {
    std::string file;                  // relative to the music folder
    std::optional<std::string> title;  // no TITLE tag when empty
    std::optional<std::string> artist;
};

// The usual set, in queue order: a plain title, a non-ASCII one, one of
// 400 bytes, one with an artist but no title, and another plain one.
std::vector<Song> StandardSongs();
// The title the player should show for a song.
std::string ExpectedTitle(const Song& song);

// The most connections a client retrying with this back-off can make in
// `elapsed`: one at once, then one after each pause.
int MostTriesIn(std::chrono::microseconds elapsed, kit::Backoff backoff = {});

class MpdServer {
public:
    struct Options {
        unsigned maxPlaylistLength = 0;  // 0: MPD's default
        double secondsPerSong = 2.0;
        std::string password;            // set: it gives every permission
        std::string guestPermissions;    // with a password: what others may do
        bool tcp = false;                // also listen on 127.0.0.1:TcpPort()
        bool abstract = false;           // also listen on AbstractSocket()
        std::string mixer = "software";  // the null output's mixer_type; "none": no volume
    };

    explicit MpdServer(std::vector<Song> songs) : MpdServer(std::move(songs), Options()) {}
    MpdServer(std::vector<Song> songs, const Options& options);
    ~MpdServer();

    // Why MPD cannot be used here (tools missing), or empty.
    static std::string Unavailable();

    // Writes the music (once), starts mpd, waits until it answers, and
    // (on the first start) scans the music and queues all of it.
    bool Start(std::string* problem);
    // SIGKILL to our mpd, reaped; the socket file stays behind.
    void Kill();
    void Pause();     // SIGSTOP: MPD hangs without closing anything
    void Continue();  // SIGCONT
    bool Running();
    // Client connections MPD accepted so far (from its log), ours included.
    int ConnectionsOpened() const;

    const std::string& Socket() const { return fSocket; }
    unsigned TcpPort() const { return fTcpPort; }
    // "@name", unique to this server.
    const std::string& AbstractSocket() const { return fAbstractSocket; }
    const std::string& MusicDir() const { return fMusic; }
    const std::vector<Song>& Songs() const { return fSongs; }
    // Adds a file under the music folder; it is in MPD's database after
    // the next Mpc({"update", "--wait"}).
    bool AddSongFile(const Song& song);

    // Runs mpc against this MPD; its exit code, or -1 when it did not end
    // within the limit. Output goes to *output when given.
    int Mpc(const std::vector<std::string>& arguments, std::string* output = nullptr,
        std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    bool WriteMusic(std::string* problem);
    void WriteConfig(const Options& options);
    bool WaitUntilAnswering(std::chrono::milliseconds limit);

    testsupport::TempDir fDir;
    std::vector<Song> fSongs;
    Options fOptions;
    std::string fMusic;
    std::string fSocket;
    std::string fConfig;
    std::unique_ptr<FlacWriter> fWriter;
    bool fQueued = false;
    int fMpcRuns = 0;
    unsigned fTcpPort = 0;
    std::string fAbstractSocket;
    testsupport::ChildProcess fMpd;
};

}  // namespace playertest
