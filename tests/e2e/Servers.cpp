/*
 * Starts the servers the tests talk to and runs their command-line clients. Each server prepares
 * files in its own directory, spawns its process and polls for a sign of readiness for up to 10 s,
 * throwing with the logs if none comes. The polls also end when the process dies, which is why
 * Running() is asked again after them. MpdServer works in two steps: the constructor makes tracks
 * and configuration, and Start launches mpd, also after a Kill, since the files stay in place.
 */
#include "Servers.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::SpawnOptions;

namespace {

// Runs a short command to its end; its exit code and, in *output, what it
// printed. A command still running after timeout is stopped and fails.
int RunTool(const std::vector<std::string>& argv, const std::string& outputPath,
    std::string* output = nullptr, const std::map<std::string, std::string>& env = {},
    std::chrono::milliseconds timeout = 20s)
{
    // Callers reuse the same output path, so an earlier command's text must not be taken for this
    // one's.
    unlink(outputPath.c_str());
    SpawnOptions options;
    options.env = env;
    options.stdoutPath = outputPath;
    // Errors go to the same file as normal output, so *output can explain a failure.
    options.stderrPath = outputPath;
    ChildProcess tool(argv, options);
    const auto status = tool.Wait(timeout);
    // Read before the timeout check, so the caller also gets what a stuck command had printed so
    // far.
    if (output)
        *output = fs::exists(outputPath) ? testsupport::ReadFile(outputPath) : "";
    // No status means the time ran out; -1 counts as failure for callers that compare with 0.
    if (!status) {
        tool.Stop(SIGKILL, 1000ms);
        return -1;
    }
    return ChildProcess::ExitCode(*status);
}

std::string LogOf(const testsupport::TempDir& dir, const std::string& name)
{
    return fs::exists(dir.File(name)) ? testsupport::ReadFile(dir.File(name)) : "(no log)";
}

}  // namespace

std::string MissingTools(const std::vector<std::string>& tools)
{
    std::string missing;
    for (const auto& tool : tools) {
        // The comma goes before each name but the first, as in "Xvfb, weston"; an empty result
        // means nothing is missing.
        if (!testsupport::HaveTool(tool))
            missing += (missing.empty() ? "" : ", ") + tool;
    }
    return missing;
}

// 44.1 kHz stereo: MPD was seen to stall around song changes with smaller
// formats, which makes timing-dependent checks flaky.
MpdServer::MpdServer(const std::vector<std::string>& titles)
{
    fs::create_directories(fDir.File("music"));
    fs::create_directories(fDir.File("playlists"));
    const std::string silence = fDir.File("silence.raw");
    // 44100 frames x 2 seconds x 2 channels x 2 bytes is 352800 zero bytes. The raw-format flags
    // given to flac below must agree with this layout.
    testsupport::WriteFile(silence, std::string(44100 * 2 * 2 * 2, '\0'));
    for (size_t i = 0; i < titles.size(); i++) {
        char name[32];
        // Zero-padded numbers (01.flac, 02.flac) keep name order equal to title order for up to 99
        // titles.
        snprintf(name, sizeof(name), "%02zu.flac", i + 1);
        // The same silence is encoded for each track; only the TITLE tag and the file name differ.
        const int code
            = RunTool({ "flac", "-s", "-f", "--force-raw-format", "--endian=little",
                          "--sign=signed", "--channels=2", "--bps=16", "--sample-rate=44100", "-T",
                          "TITLE=" + titles[i], "-o", fDir.File("music/") + name, silence },
                fDir.File("flac.log"));
        if (code != 0)
            throw std::runtime_error("flac failed: " + LogOf(fDir, "flac.log"));
    }
    // The null output needs no sound device, and a socket in the own directory avoids clashes over
    // a port. With auto_update off, the tracks enter the database through the explicit update in
    // Start.
    testsupport::WriteFile(fDir.File("mpd.conf"),
        "music_directory \"" + fDir.File("music")
            + "\"\n"
              "playlist_directory \""
            + fDir.File("playlists")
            + "\"\n"
              "db_file \""
            + fDir.File("db")
            + "\"\n"
              "state_file \""
            + fDir.File("state")
            + "\"\n"
              "log_file \""
            + fDir.File("log")
            + "\"\n"
              "bind_to_address \""
            + fDir.File("socket")
            + "\"\n"
              "zeroconf_enabled \"no\"\n"
              "auto_update \"no\"\n"
              "audio_output {\n type \"null\"\n name \"null\"\n mixer_type \"none\"\n}\n");
}

MpdServer::~MpdServer()
{
    // This runs before the members are destroyed, so mpd is told to stop while its directory still
    // exists.
    fProcess.Stop(SIGINT, 2000ms);
}

std::string MpdServer::Mpc(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv { "mpc" };
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    // The exit code is dropped; a failed mpc shows only through the error text in the output.
    RunTool(argv, fDir.File("mpc.out"), &output, { { "MPD_HOST", Host() } });
    return output;
}

void MpdServer::Start()
{
    SpawnOptions options;
    options.stdoutPath = fDir.File("mpd.out");
    options.stderrPath = fDir.File("mpd.out");
    fProcess = ChildProcess({ "mpd", "--no-daemon", fDir.File("mpd.conf") }, options);
    // A killed mpd can leave its socket file behind, so readiness is a successful mpc call, not
    // the presence of that file.
    const bool ready = testsupport::WaitUntil(
        [&] {
            return !fProcess.Running()
                || RunTool({ "mpc", "-q", "status" }, fDir.File("mpc.out"), nullptr,
                       { { "MPD_HOST", Host() } })
                == 0;
        },
        10s, 20ms);
    if (!ready || !fProcess.Running())
        throw std::runtime_error(
            "mpd did not come up: " + LogOf(fDir, "mpd.out") + LogOf(fDir, "log"));
    // A fresh MPD, or one killed before it saved its state, has an empty queue.
    std::string queue;
    // mpc prints one line per queued song, so no output means an empty queue. A queue restored
    // from the state file is kept, not filled twice.
    RunTool({ "mpc", "playlist" }, fDir.File("mpc.out"), &queue, { { "MPD_HOST", Host() } });
    if (!queue.empty())
        return;
    std::string output;
    // The update has to finish first, hence --wait: add can only queue songs the database already
    // knows. If the update fails, add is not run.
    if (RunTool({ "mpc", "-q", "update", "--wait" }, fDir.File("mpc.out"), &output,
            { { "MPD_HOST", Host() } })
            != 0
        || RunTool({ "mpc", "-q", "add", "/" }, fDir.File("mpc.out"), &output,
               { { "MPD_HOST", Host() } })
            != 0)
        throw std::runtime_error("mpc could not fill the queue: " + output);
}

void MpdServer::Kill()
{
    fProcess.Stop(SIGKILL, 2000ms);
}

Lircd::Lircd()
{
    testsupport::WriteFile(fDir.File("lirc_options.conf"), "[lircd]\nnodaemon = True\n");
    std::string codes;
    const char* names[] = { "KEY_UP", "KEY_DOWN", "KEY_OK", "KEY_ENTER", "KEY_SELECT", "KEY_BACK",
        "KEY_EXIT", "KEY_ESC" };
    // The decimal digits of 10 + i are written after 0x, so the codes run from 0x10 for KEY_UP to
    // 0x17 for KEY_ESC.
    for (size_t i = 0; i < std::size(names); i++)
        codes += "    " + std::string(names[i]) + " 0x" + std::to_string(10 + i) + "\n";
    testsupport::WriteFile(fDir.File("test.lircd.conf"),
        "begin remote\n  name testremote\n  bits 16\n  eps 30\n  aeps 100\n  one 0 0\n  zero 0 0\n"
        "  gap 100000\n  begin codes\n"
            + codes + "  end codes\nend remote\n");
    SpawnOptions options;
    options.stdoutPath = fDir.File("lircd.out");
    options.stderrPath = fDir.File("lircd.out");
    // The file driver on /dev/null stands in for a receiver, and Press depends on
    // --allow-simulate. AcceptedClients reads the log file named here.
    fProcess = ChildProcess(
        { "lircd", "--nodaemon", "--options-file=" + fDir.File("lirc_options.conf"),
            "--driver=file", "--device=/dev/null", "--output=" + Socket(),
            "--pidfile=" + fDir.File("lircd.pid"), "--logfile=" + fDir.File("lircd.log"),
            "--loglevel=info", "--allow-simulate", fDir.File("test.lircd.conf") },
        options);
    // The directory is new, so a socket found here is this lircd's own. Looking at the file
    // instead of connecting keeps the wait out of the AcceptedClients count.
    const bool ready = testsupport::WaitUntil(
        [&] {
            struct stat info;
            return !fProcess.Running()
                || (stat(Socket().c_str(), &info) == 0 && S_ISSOCK(info.st_mode));
        },
        10s);
    if (!ready || !fProcess.Running())
        throw std::runtime_error(
            "lircd did not come up: " + LogOf(fDir, "lircd.out") + LogOf(fDir, "lircd.log"));
}

Lircd::~Lircd()
{
    fProcess.Stop(SIGTERM, 2000ms);
}

void Lircd::Press(const std::string& button, int repeat) const
{
    char line[128];
    // The fields are code, repeat count, button and remote: KEY_OK with repeat 0 gives
    // "0000000000000010 00 KEY_OK testremote". The code varies with repeat, not with the button.
    snprintf(line, sizeof(line), "%016x %02x %s testremote", 0x10 + repeat, repeat, button.c_str());
    std::string output;
    if (RunTool({ "irsend", "-d", Socket(), "SIMULATE", line }, fDir.File("irsend.out"), &output)
        != 0)
        throw std::runtime_error("irsend failed: " + output);
}

int Lircd::AcceptedClients() const
{
    const std::string log = LogOf(fDir, "lircd.log");
    int count = 0;
    // Each search resumes one character past the last hit, so no line is counted twice. Without a
    // log the placeholder text holds no match and the count is 0.
    for (size_t at = log.find("accepted new client"); at != std::string::npos;
         at = log.find("accepted new client", at + 1))
        count++;
    return count;
}

// -displayfd picks a free display and writes its number once it is ready,
// so parallel tests never race for a display number.
Xvfb::Xvfb(int width, int height)
{
    const std::string numberFile = fDir.File("display");
    SpawnOptions options;
    // -displayfd 1 below makes Xvfb write the number to its standard output, which therefore has
    // to be this file.
    options.stdoutPath = numberFile;
    options.stderrPath = fDir.File("xvfb.log");
    fProcess = ChildProcess({ "Xvfb", "-displayfd", "1", "-screen", "0",
                                std::to_string(width) + "x" + std::to_string(height) + "x24",
                                "-nolisten", "tcp", "-noreset" },
        options);
    const bool ready = testsupport::WaitUntil(
        [&] {
            if (!fProcess.Running())
                return true;
            const std::string text
                = fs::exists(numberFile) ? testsupport::ReadFile(numberFile) : "";
            // Waiting for the newline guards against reading half a number, such as the 4 of "41".
            return text.find('\n') != std::string::npos;
        },
        10s);
    if (!ready || !fProcess.Running())
        throw std::runtime_error("Xvfb did not start: " + LogOf(fDir, "xvfb.log"));
    std::string number = testsupport::ReadFile(numberFile);
    // The wait above has seen the newline, so find succeeds here: "41\n" becomes display ":41".
    number.erase(number.find('\n'));
    fDisplay = ":" + number;
}

Xvfb::~Xvfb()
{
    fProcess.Stop(SIGTERM, 2000ms);
}

}  // namespace e2e
