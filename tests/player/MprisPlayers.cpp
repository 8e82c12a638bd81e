/*
 * Runs a real VLC or mpv on a private D-Bus session bus and asks it over that bus what it is
 * playing. The bus comes first: its directory holds the socket, the logs and the music, and its
 * address is handed to the player through the environment. A player counts as started once it owns
 * its MPRIS name. The client has a connection of its own; when that could not be made, its queries
 * return false, nothing or an empty list instead of failing.
 */
#include "MprisPlayers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace playertest {

using namespace std::chrono_literals;

namespace {

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

std::string BusConfig(const std::string& socket)
{
    // Any uid may connect and own names: VLC runs as nobody under root.
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        + socket
        + "</listen><auth>EXTERNAL</auth>\n"
          "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
          "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
          "</policy></busconfig>\n";
}

}  // namespace

std::string SessionBus::Unavailable()
{
    return testsupport::HaveTool("dbus-daemon") ? std::string() : "dbus-daemon is not installed";
}

SessionBus::SessionBus() : fAddress("unix:path=" + fDir.File("bus"))
{
    // VLC may run as nobody, who has to pass through this directory to reach the socket and the
    // music.
    chmod(fDir.Path().c_str(), 0755);
}

SessionBus::~SessionBus()
{
    Stop();
}

bool SessionBus::Start(std::string* problem)
{
    testsupport::WriteFile(fDir.File("bus.conf"), BusConfig(fDir.File("bus")));
    testsupport::SpawnOptions options;
    options.stderrPath = fDir.File("dbus-daemon.log");  // its fd-limit complaint as root
    // Without --nofork the daemon would detach and the child we hold would exit at once, so
    // neither Running() nor Stop() would reach the real one.
    fDaemon = testsupport::ChildProcess(
        { "dbus-daemon", "--config-file=" + fDir.File("bus.conf"), "--nofork", "--nopidfile" },
        options);
    // The wait also ends when the daemon dies, to save the full ten seconds on a bad start. That
    // is why success is not enough and Running() is asked again below.
    const bool up = testsupport::WaitUntil(
        [&] {
            BusClient client(fAddress);
            return client.Connected() || !fDaemon.Running();
        },
        10s, 10ms);
    if (!up || !fDaemon.Running()) {
        *problem = "dbus-daemon did not start on " + fAddress;
        return false;
    }
    // The daemon creates the socket, so its mode can be changed only now. Connecting to a Unix
    // socket takes write permission, which nobody would otherwise lack.
    chmod(fDir.File("bus").c_str(), 0777);
    return true;
}

void SessionBus::Stop()
{
    if (fDaemon.Started())
        fDaemon.Stop();
}

BusClient::BusClient(const std::string& address)
{
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0)
        return;
    // As a bus client the library says Hello to the daemon and gets a unique name; this has to be
    // set before the start. fBus is assigned only after all steps succeed, so a half-made
    // connection is never kept.
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0
        || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return;
    }
    // Each call waits at most this long, so a hung player fails a test.
    sd_bus_set_method_call_timeout(bus, 3000000);
    fBus = bus;
}

BusClient::~BusClient()
{
    sd_bus_flush_close_unref(fBus);
}

// The question goes to the bus daemon, not to the player, so it is answered even while the player
// hangs.
bool BusClient::HasOwner(const std::string& name)
{
    // sd-bus writes a boolean as an int; a bool here would be overrun.
    int has = 0;
    sd_bus_message* reply = nullptr;
    if (fBus == nullptr
        || sd_bus_call_method(fBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
               "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s", name.c_str())
            < 0)
        return false;
    const bool read = sd_bus_message_read(reply, "b", &has) >= 0;
    sd_bus_message_unref(reply);
    return read && has != 0;
}

std::optional<std::string> BusClient::StringProperty(const std::string& name, const char* property)
{
    char* value = nullptr;
    if (fBus == nullptr
        || sd_bus_get_property_string(fBus, name.c_str(), kPath, kPlayer, property, nullptr, &value)
            < 0)
        return std::nullopt;
    // The string was allocated for the caller, so it is copied and then freed.
    std::string text = value;
    free(value);
    return text;
}

std::optional<std::string> BusClient::PlaybackStatus(const std::string& name)
{
    return StringProperty(name, "PlaybackStatus");
}

std::optional<std::string> BusClient::CurrentTitle(const std::string& name)
{
    sd_bus_message* reply = nullptr;
    if (fBus == nullptr
        || sd_bus_get_property(fBus, name.c_str(), kPath, kPlayer, "Metadata", nullptr, &reply,
               "a{sv}")
            < 0)
        return std::nullopt;
    std::optional<std::string> title;
    // sd_bus_get_property leaves the reply inside the variant.
    if (sd_bus_message_enter_container(reply, 'a', "{sv}") > 0) {
        while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(reply, "s", &key);
            const char* text = nullptr;
            // The value has to be consumed either way, because a container cannot be left with
            // unread contents. A title that is not a string fails the read and is skipped like any
            // other key.
            if (key != nullptr && std::string(key) == "xesam:title"
                && sd_bus_message_read(reply, "v", "s", &text) >= 0 && text != nullptr)
                title = text;
            else
                sd_bus_message_skip(reply, "v");
            sd_bus_message_exit_container(reply);
        }
    }
    // The strings read above point into the reply, so it is released only after the title has been
    // copied.
    sd_bus_message_unref(reply);
    return title;
}

// An empty result can mean a player with no tracks as well as a failed call.
std::vector<std::string> BusClient::Tracks(const std::string& name)
{
    std::vector<std::string> ids;
    sd_bus_message* reply = nullptr;
    if (fBus == nullptr
        || sd_bus_get_property(fBus, name.c_str(), kPath, "org.mpris.MediaPlayer2.TrackList",
               "Tracks", nullptr, &reply, "ao")
            < 0)
        return ids;
    if (sd_bus_message_enter_container(reply, 'a', "o") > 0) {
        const char* id = nullptr;
        while (sd_bus_message_read(reply, "o", &id) > 0)
            ids.emplace_back(id);
    }
    sd_bus_message_unref(reply);
    return ids;
}

std::optional<double> BusClient::Volume(const std::string& name)
{
    sd_bus_message* reply = nullptr;
    double volume = 0;
    if (fBus == nullptr
        || sd_bus_get_property(fBus, name.c_str(), kPath, kPlayer, "Volume", nullptr, &reply, "d")
            < 0)
        return std::nullopt;
    const bool read = sd_bus_message_read(reply, "d", &volume) >= 0;
    sd_bus_message_unref(reply);
    return read ? std::optional<double>(volume) : std::nullopt;
}

// Any reply is discarded; true means only that the player answered without an error.
bool BusClient::CallPlain(const std::string& name, const char* interface, const char* member)
{
    return fBus != nullptr
        && sd_bus_call_method(fBus, name.c_str(), kPath, interface, member, nullptr, nullptr, "")
        >= 0;
}

// Asks for all ids in one call and reports whether it was answered, not what the answer said. The
// message is built by hand because the number of ids is known only at run time. The first failed
// step clears built, and the later ones are then skipped.
bool BusClient::ReadMetadata(const std::string& name, const std::vector<std::string>& ids)
{
    sd_bus_message* call = nullptr;
    if (fBus == nullptr
        || sd_bus_message_new_method_call(fBus, &call, name.c_str(), kPath,
               "org.mpris.MediaPlayer2.TrackList", "GetTracksMetadata")
            < 0)
        return false;
    bool built = sd_bus_message_open_container(call, 'a', "o") >= 0;
    for (size_t i = 0; built && i < ids.size(); i++)
        built = sd_bus_message_append_basic(call, 'o', ids[i].c_str()) >= 0;
    built = built && sd_bus_message_close_container(call) >= 0;
    sd_bus_message* reply = nullptr;
    const bool answered = built && sd_bus_call(fBus, call, 0, nullptr, &reply) >= 0;
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return answered;
}

// The last argument is MPRIS's SetAsCurrent: zero adds the track without switching to it.
bool BusClient::AddTrack(const std::string& name, const std::string& uri, const std::string& after)
{
    return fBus != nullptr
        && sd_bus_call_method(fBus, name.c_str(), kPath, "org.mpris.MediaPlayer2.TrackList",
               "AddTrack", nullptr, nullptr, "sob", uri.c_str(), after.c_str(), 0)
        >= 0;
}

std::string MediaPlayerProcess::Unavailable(Kind kind)
{
    if (kind == Kind::Vlc) {
        if (!testsupport::HaveTool("cvlc"))
            return "cvlc is not installed (vlc-bin, vlc-plugin-base)";
        if (geteuid() == 0 && !testsupport::HaveTool("setpriv"))
            return "setpriv is needed to run VLC as nobody";
        return {};
    }
    if (!testsupport::HaveTool("mpv"))
        return "mpv is not installed";
    if (access("/usr/lib/mpv-mpris/mpris.so", R_OK) != 0)
        return "mpv-mpris is not installed";
    return {};
}

// The kind picks both the music folder and the bus name, so a VLC and an mpv can share one bus
// without mixing their files.
MediaPlayerProcess::MediaPlayerProcess(Kind kind, const SessionBus& bus,
    std::vector<TaggedFile> files, double seconds)
    : fKind(kind),
      fBus(bus),
      fFiles(std::move(files)),
      fSeconds(seconds),
      fMusic(bus.Dir().File(kind == Kind::Vlc ? "vlc-music" : "mpv-music")),
      fBusName(kind == Kind::Vlc ? "org.mpris.MediaPlayer2.vlc" : "org.mpris.MediaPlayer2.mpv")
{
}

MediaPlayerProcess::~MediaPlayerProcess()
{
    Stop();
}

bool MediaPlayerProcess::Start(std::string* problem, std::chrono::milliseconds limit)
{
    mkdir(fMusic.c_str(), 0755);
    // mkdir() applies the umask and leaves an existing folder as it is, so the mode is set again
    // explicitly.
    chmod(fMusic.c_str(), 0755);
    std::vector<std::string> paths;
    {
        FlacWriter writer(fBus.Dir().Path(), fSeconds);
        if (!writer.Ok()) {
            *problem = writer.Problem();
            return false;
        }
        for (const TaggedFile& file : fFiles) {
            const std::string path = file.file.starts_with('/') ? file.file : MusicPath(file.file);
            Tags tags;
            if (!file.title.empty())
                tags.emplace_back("TITLE", file.title);
            // Only missing .flac files are written, so a second start reuses the first one's
            // music. Other names, such as playlists, have to be there already.
            if (file.file.ends_with(".flac") && access(path.c_str(), R_OK) != 0
                && !writer.Write(path, tags)) {
                *problem = "cannot write " + path;
                return false;
            }
            chmod(path.c_str(), 0644);
            // A file that is not queued exists on disk but is left off the command line, for a
            // test to add later.
            if (file.queued)
                paths.push_back(path);
        }
    }
    testsupport::SpawnOptions options;
    options.env["DBUS_SESSION_BUS_ADDRESS"] = fBus.Address();
    options.stdoutPath = fBus.Dir().File(fKind == Kind::Vlc ? "vlc.log" : "mpv.log");
    options.stderrPath = options.stdoutPath;
    std::vector<std::string> argv;
    if (fKind == Kind::Vlc) {
        const std::string home = fBus.Dir().File("vlc-home");
        mkdir(home.c_str(), 0777);
        chmod(home.c_str(), 0777);
        // VLC refuses to run as root. setpriv and env each replace themselves with the command
        // that follows, so they leave no process of their own between us and the player. env sets
        // HOME because root's folder would be closed to nobody.
        if (geteuid() == 0)
            argv = { "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups" };
        argv.insert(argv.end(),
            { "env", "HOME=" + home, "cvlc", "--aout", "dummy", "--no-video",
                "--no-one-instance" });
    } else {
        argv = { "mpv", "--no-config", "--script=/usr/lib/mpv-mpris/mpris.so", "--no-video",
            "--ao=null", "--idle=yes", "--no-terminal" };
    }
    argv.insert(argv.end(), fExtra.begin(), fExtra.end());
    argv.insert(argv.end(), paths.begin(), paths.end());
    fProcess = testsupport::ChildProcess(argv, options);
    BusClient client(fBus.Address());
    // An early exit ends the wait as well, so Running() decides afterwards whether the player came
    // up. Both its outputs go to one log, which becomes part of the problem text.
    if (!testsupport::WaitUntil([&] { return !fProcess.Running() || client.HasOwner(fBusName); },
            limit, 10ms)
        || !fProcess.Running()) {
        *problem = "the player did not appear as " + fBusName + " on " + fBus.Address() + ": "
            + testsupport::ReadFile(options.stdoutPath);
        return false;
    }
    return true;
}

void MediaPlayerProcess::Stop()
{
    if (fProcess.Started())
        fProcess.Stop();
}

bool WritePlaylist(const std::string& path, const std::vector<std::string>& files)
{
    std::ofstream out(path);
    out << "#EXTM3U\n";
    for (const std::string& file : files)
        out << file << "\n";
    // Buffered text may reach the disk only here, so the stream is closed before its state is
    // returned. A file that could not be opened gives false too.
    out.close();
    chmod(path.c_str(), 0644);
    return bool(out);
}

}  // namespace playertest
