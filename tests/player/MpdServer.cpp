/*
 * Runs a private mpd in a temporary directory for the player tests. The constructor makes the
 * directories and writes mpd.conf; the first successful Start writes the songs, launches mpd,
 * waits until it answers and lets mpc index the music and fill the queue. Later Starts only
 * relaunch mpd on the same directory. Pause, Continue and Kill send signals to that process,
 * ConnectionsOpened reads its log, and Mpc needs it running to get an answer.
 */
#include "MpdServer.h"

#include <mpd/client.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace playertest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A port nobody listens on right now (the kernel's pick for port 0).
unsigned FreeTcpPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    unsigned port = 0;
    // sin_port is still 0 here, so bind lets the kernel choose and getsockname reads the choice
    // back. The result is 0 if any of the calls fails.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

}  // namespace

// Listed in path order, which is the order expected in the queue. Tests also pick songs by index,
// so inserting one in the middle shifts them.
std::vector<Song> StandardSongs()
{
    return {
        { "a/01-plain.flac", "Plain Song", "Band" },
        { "a/02-utf8.flac", "Café Ñandú – 日本語 ♫ 😀", std::nullopt },
        { "a/03-long.flac", std::string(400, 'L'), std::nullopt },
        { "b/04-untitled.flac", std::nullopt, "Nobody" },
        { "b/05-last.flac", "Last One", std::nullopt },
    };
}

std::string ExpectedTitle(const Song& song)
{
    if (song.title)
        return *song.title;
    return fs::path(song.file).filename().string();
}

// The first try comes at once, and each wait allows one more. If the waits were 100, 200 and 400
// ms, 300 ms would allow tries at 0, 100 and 300 ms: three.
int MostTriesIn(std::chrono::microseconds elapsed, kit::Backoff backoff)
{
    int tries = 1;
    for (bigtime_t at = backoff.Next(); at <= elapsed.count(); at += backoff.Next())
        tries++;
    return tries;
}

std::string MpdServer::Unavailable()
{
    for (const char* tool : { "mpd", "mpc", "flac" }) {
        if (!testsupport::HaveTool(tool))
            return std::string(tool) + " is not installed";
    }
    return {};
}

// The paths are made from fDir, and members are initialized in the order of their declaration, so
// fDir must be declared before them.
MpdServer::MpdServer(std::vector<Song> songs, const Options& options)
    : fSongs(std::move(songs)),
      fOptions(options),
      fMusic(fDir.File("music")),
      fSocket(fDir.File("socket")),
      fConfig(fDir.File("mpd.conf"))
{
    fs::create_directories(fMusic);
    fs::create_directories(fDir.File("playlists"));
    WriteConfig(options);
}

MpdServer::~MpdServer()
{
    // SIGINT ends mpd in milliseconds (SIGTERM sometimes takes seconds).
    if (fMpd.Started()) {
        // A stopped process does not act on SIGINT until it is continued, so a test that ends with
        // MPD paused would otherwise wait here in vain.
        Continue();
        fMpd.Stop(SIGINT, 3000ms);
    }
}

void MpdServer::WriteConfig(const Options& options)
{
    std::ostringstream config;
    config << "music_directory    \"" << fMusic << "\"\n"
           << "playlist_directory \"" << fDir.File("playlists") << "\"\n"
           << "db_file            \"" << fDir.File("db") << "\"\n"
           << "state_file         \"" << fDir.File("state") << "\"\n"
           << "log_file           \"" << fDir.File("log") << "\"\n"
           << "bind_to_address    \"" << fSocket << "\"\n"
           << "zeroconf_enabled   \"no\"\n"
           << "auto_update        \"no\"\n"
           << "log_level          \"info\"\n";  // logs each client connection
    // Each bind_to_address line adds a listener; the Unix socket stays available beside the
    // optional ones.
    if (options.tcp) {
        fTcpPort = FreeTcpPort();
        config << "bind_to_address    \"127.0.0.1\"\n"
               << "port               \"" << fTcpPort << "\"\n";
    }
    if (options.abstract) {
        // The leading '@' marks an abstract socket, which has no file. Its name comes from the
        // temporary directory's, which keeps test runs apart.
        fAbstractSocket = "@quorvant-test-" + fs::path(fDir.Path()).filename().string();
        config << "bind_to_address    \"" << fAbstractSocket << "\"\n";
    }
    if (!options.password.empty()) {
        config << "password \"" << options.password << "@read,add,control,admin\"\n"
               << "default_permissions \"" << options.guestPermissions << "\"\n";
    }
    if (options.maxPlaylistLength > 0)
        config << "max_playlist_length \"" << options.maxPlaylistLength << "\"\n";
    config << "audio_output {\n  type \"null\"\n  name \"null\"\n  mixer_type \"" << options.mixer
           << "\"\n}\n";
    testsupport::WriteFile(fConfig, config.str());
}

bool MpdServer::AddSongFile(const Song& song)
{
    // The silence is encoded once, for the first song. After a failure fWriter stays set, which
    // lets WriteMusic report the encoder's problem instead of a write error.
    if (!fWriter) {
        fWriter = std::make_unique<FlacWriter>(fDir.Path(), fOptions.secondsPerSong);
        if (!fWriter->Ok())
            return false;
    }
    Tags tags;
    if (song.title)
        tags.push_back({ "TITLE", *song.title });
    if (song.artist)
        tags.push_back({ "ARTIST", *song.artist });
    const fs::path path = fs::path(fMusic) / song.file;
    fs::create_directories(path.parent_path());
    return fWriter->Write(path.string(), tags);
}

bool MpdServer::WriteMusic(std::string* problem)
{
    for (const Song& song : fSongs) {
        if (!AddSongFile(song)) {
            *problem = fWriter && !fWriter->Ok() ? fWriter->Problem() : "cannot write " + song.file;
            return false;
        }
    }
    return true;
}

bool MpdServer::Start(std::string* problem)
{
    // fQueued is set only when everything below has worked, so a Start after a failed first one
    // writes the music and fills the queue again.
    if (!fQueued && !WriteMusic(problem))
        return false;
    testsupport::SpawnOptions spawn;
    spawn.stdoutPath = fDir.File("mpd.out");
    spawn.stderrPath = fDir.File("mpd.out");
    // --no-daemon keeps mpd as the direct child, so that signals and Running() reach the server
    // itself.
    fMpd = testsupport::ChildProcess({ "mpd", "--no-daemon", fConfig }, spawn);
    if (!WaitUntilAnswering(10s)) {
        *problem = "mpd did not answer on " + fSocket + ":\n"
            + testsupport::ReadFile(fDir.File("mpd.out")) + testsupport::ReadFile(fDir.File("log"));
        return false;
    }
    if (!fQueued) {
        // The update has to finish first, because "add /" queues what the database knows. Its
        // longer limit leaves room for large sets of songs.
        if (Mpc({ "-q", "update", "--wait" }, nullptr, 120s) != 0
            || Mpc({ "-q", "add", "/" }) != 0) {
            *problem = "mpc could not fill the queue";
            return false;
        }
        fQueued = true;
    }
    return true;
}

bool MpdServer::WaitUntilAnswering(std::chrono::milliseconds limit)
{
    return testsupport::WaitUntil(
               [this] {
                   // Returning true ends the polling at once when mpd has died; the Running()
                   // check after the wait turns that into false.
                   if (!fMpd.Running())
                       return true;  // reported below
                   mpd_connection* c = mpd_connection_new(fSocket.c_str(), 0, 500);
                   const bool answered
                       = c != nullptr && mpd_connection_get_error(c) == MPD_ERROR_SUCCESS;
                   // libmpdclient returns an object for a failed connection too, so it has to be
                   // freed in either case.
                   if (c != nullptr)
                       mpd_connection_free(c);
                   return answered;
               },
               limit, 10ms)
        && fMpd.Running();
}

// SIGKILL leaves mpd no chance to save its state, so the queue may be missing after the next
// Start.
void MpdServer::Kill()
{
    Continue();
    fMpd.Stop(SIGKILL, 3000ms);
}

void MpdServer::Pause()
{
    fMpd.Signal(SIGSTOP);
}

void MpdServer::Continue()
{
    fMpd.Signal(SIGCONT);
}

// Counts all clients in the log, including mpc and the probes of WaitUntilAnswering. Callers
// therefore compare two readings.
int MpdServer::ConnectionsOpened() const
{
    const std::string log = testsupport::ReadFile(fDir.File("log"));
    int count = 0;
    for (size_t at = log.find("] opened from "); at != std::string::npos;
         at = log.find("] opened from ", at + 1))
        count++;
    return count;
}

bool MpdServer::Running()
{
    return fMpd.Running();
}

int MpdServer::Mpc(const std::vector<std::string>& arguments, std::string* output,
    std::chrono::milliseconds limit)
{
    const std::string outputPath = fDir.File("mpc-" + std::to_string(++fMpcRuns) + ".out");
    testsupport::SpawnOptions spawn;
    // mpc logs in with the password where there is one, so it can fill the queue even if guests
    // may do nothing.
    spawn.env["MPD_HOST"] = fOptions.password.empty() ? fSocket : fOptions.password + "@" + fSocket;
    spawn.unsetEnv = { "MPD_PORT" };
    spawn.stdoutPath = outputPath;
    std::vector<std::string> argv = { "mpc" };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testsupport::ChildProcess mpc(argv, spawn);
    const auto status = mpc.Wait(limit);
    if (output != nullptr)
        *output = testsupport::ReadFile(outputPath);
    fs::remove(outputPath);
    // No status means that mpc was still running at the limit: it is killed and the result is -1.
    // output, if given, already holds what was printed until then.
    if (!status) {
        mpc.Stop(SIGKILL, 1000ms);
        return -1;
    }
    return testsupport::ChildProcess::ExitCode(*status);
}

}  // namespace playertest
