// Real MPRIS media players for tests and benchmarks: a private D-Bus session
// bus (its own dbus-daemon in a temporary directory), VLC or mpv started on
// it by pid with null audio, and a small sd-bus client that asks the player
// what it is doing, so a test checks the player's own word and not only our
// mirror's. Every process started here is stopped by its pid.
//
// One thread at a time.
#pragma once

#include "FlacWriter.h"
#include "TestSupport.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace playertest {

class SessionBus {
public:
    // Why a private bus cannot be had here (dbus-daemon missing), or empty.
    static std::string Unavailable();

    SessionBus();
    ~SessionBus();
    bool Start(std::string* problem);
    void Stop();
    // "unix:path=...", for DBUS_SESSION_BUS_ADDRESS.
    const std::string& Address() const { return fAddress; }
    // A folder every user can read (VLC runs as nobody when we are root).
    const testsupport::TempDir& Dir() const { return fDir; }

private:
    testsupport::TempDir fDir;
    std::string fAddress;
    testsupport::ChildProcess fDaemon;
};

// The client side of the same bus, for looking at and working the players.
class BusClient {
public:
    explicit BusClient(const std::string& address);
    ~BusClient();
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;

    bool Connected() const { return fBus != nullptr; }
    bool HasOwner(const std::string& name);
    std::optional<std::string> PlaybackStatus(const std::string& name);
    // xesam:title of the player's Metadata, or nullopt.
    std::optional<std::string> CurrentTitle(const std::string& name);
    std::vector<std::string> Tracks(const std::string& name);
    // The Volume property (1.0 is full), or nullopt.
    std::optional<double> Volume(const std::string& name);
    // A method of the player without arguments (Next, Play...) on interface.
    bool CallPlain(const std::string& name, const char* interface, const char* member);
    // GetTracksMetadata of ids in one call; whether it answered.
    bool ReadMetadata(const std::string& name, const std::vector<std::string>& ids);
    bool AddTrack(const std::string& name, const std::string& uri, const std::string& after);

private:
    std::optional<std::string> StringProperty(const std::string& name, const char* property);

    sd_bus* fBus = nullptr;
};

struct TaggedFile {
    std::string file;    // name inside the player's music folder, or a whole path
    std::string title;   // TITLE tag; empty: none
    bool queued = true;  // handed to the player (else only written, for a playlist)
};

class MediaPlayerProcess {
public:
    enum class Kind { Vlc, Mpv };
    // Why this player cannot run here, or empty.
    static std::string Unavailable(Kind kind);

    // Writes the files (silent FLAC of `seconds`) into a folder of the bus's.
    MediaPlayerProcess(Kind kind, const SessionBus& bus, std::vector<TaggedFile> files,
        double seconds = 30);
    ~MediaPlayerProcess();

    // Words added to the player's command line (before the files).
    void AddArguments(std::vector<std::string> words) { fExtra = std::move(words); }
    // Starts the player and waits until its bus name answers.
    bool Start(std::string* problem, std::chrono::milliseconds limit = std::chrono::seconds(10));
    void Stop();
    // SIGSTOP and SIGCONT to our player: it hangs with its connection open.
    void Pause() const { fProcess.Signal(SIGSTOP); }
    void Continue() const { fProcess.Signal(SIGCONT); }
    pid_t Pid() const { return fProcess.Pid(); }
    const std::string& BusName() const { return fBusName; }
    std::string MusicPath(const std::string& file) const { return fMusic + "/" + file; }

private:
    Kind fKind;
    const SessionBus& fBus;
    std::vector<TaggedFile> fFiles;
    double fSeconds;
    std::string fMusic;
    std::string fBusName;
    std::vector<std::string> fExtra;
    testsupport::ChildProcess fProcess;
};

// The same files as an m3u for VLC (many entries at once).
bool WritePlaylist(const std::string& path, const std::vector<std::string>& files);

}  // namespace playertest
