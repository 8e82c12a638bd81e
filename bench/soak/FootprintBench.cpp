// What the real front end costs at rest: its memory at 1920x1080
// with 16,384 playlist entries after a few keys, headless and sdl (under an
// Xvfb of its own, skipped when that is not installed), and its CPU over a
// minute while hidden with the demo player. The memory bound is on the
// front end's own share (PSS): the libraries it maps beside other programs
// (libc, SDL, cairo) count once between them, not once per program. The
// resident set (RSS) is printed beside it.
//
// References, measured in the same run: for memory the same front end,
// screen and keys with a one-entry playlist, and the platform's floor (the
// same libraries and one painted screen without the kit, see
// PlatformFloor.cpp); for CPU the player over the same minute, which
// answers the front end's every title request. The share of the resident
// memory in libraries that only SDL's audio back ends bring in (Debian's
// libSDL2 links them though the front end opens no audio) is printed too.
//
//     frontend_footprint_bench [--cpu-seconds S] [--bin DIR]
//
// --bin measures the programs of another build (to compare with an older
// tree); S below 60 gives a shorter sample, its share of a core the same.
#include "LibraryShare.h"
#include "ProcessStats.h"

#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>
#include <TestSupport.h>
#include <XServer.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using testsupport::ChildProcess;

namespace {

constexpr int kEntries = 16384;
constexpr double kMemoryBoundMB = 30;  // MB: 10^6 bytes
constexpr double kCpuBoundPercent = 0.2;

std::string sBinaryDir = QUORVANT_BINARY_DIR;

std::string Program(const std::string& name)
{
    return sBinaryDir + "/" + name;
}

bool HasSocket(const std::string& dir, const std::string& part)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path().filename().string().find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Titles about as long as a real queue's.
std::string Playlist(int entries)
{
    std::string text;
    for (int i = 1; i <= entries; ++i)
        text += "Artist " + std::to_string(i % 97) + " - A song title of ordinary length no. "
            + std::to_string(i) + "\n";
    return text;
}

// Waits until the process has used no CPU for a few quiet steps in a row,
// so a rebuild behind the last key is done.
bool WaitUntilQuiet(pid_t pid)
{
    std::optional<double> last;
    int quiet = 0;
    for (int step = 0; step < 600 && quiet < 3; ++step) {
        std::this_thread::sleep_for(100ms);
        const std::optional<double> now = soak::ThreadCpuSeconds(pid);
        if (!now)
            return false;
        quiet = last && *now - *last < 0.002 ? quiet + 1 : 0;
        last = now;
    }
    return quiet >= 3;
}

class Programs {
public:
    Programs(const std::string& playerMode, const std::string& playlist,
        const std::map<std::string, std::string>& display)
    {
        testsupport::SpawnOptions options;
        options.stdoutPath = options.stderrPath = fWork.File("player.log");
        std::vector<std::string> argv { Program("quorvant-player"), playerMode };
        if (!playlist.empty()) {
            testsupport::WriteFile(fWork.File("playlist"), playlist);
            argv.push_back(fWork.File("playlist"));
            argv.insert(argv.end(), { "--advance-every", "0" });
        }
        fPlayer = ChildProcess(argv, options);
        if (!testsupport::WaitUntil([&] { return HasSocket(fRuntime.Path(), "Wavrix"); }, 10s))
            return;
        options.env = display;
        options.stdoutPath = options.stderrPath = fWork.File("frontend.log");
        fFrontEnd = ChildProcess({ Program("quorvant") }, options);
        fReady = testsupport::WaitUntil([&] { return HasSocket(fRuntime.Path(), "quorvant"); }, 10s)
            && fFrontEnd.Running();
    }

    bool Ready() const { return fReady; }
    pid_t FrontEnd() const { return fFrontEnd.Pid(); }
    pid_t Player() const { return fPlayer.Pid(); }
    std::string Log() const { return testsupport::ReadFile(fWork.File("frontend.log")); }

    bool SendKey(uint32 key) const
    {
        BMessage message(key);
        return BMessenger(quorvant::kFrontEndSignature)
                   .SendMessage(&message, static_cast<BHandler*>(nullptr), bigtime_t(2000000))
            == B_OK;
    }

private:
    testsupport::TempDir fWork;
    testsupport::ScopedRuntimeDir fRuntime;
    ChildProcess fPlayer;
    ChildProcess fFrontEnd;
    bool fReady = false;
};

// The sonames behind which SDL's audio back ends come: Debian's libSDL2
// links them, and through them a sound stack, though the front end opens
// no audio.
const std::set<std::string> kSdlAudioSonames { "libasound.so.2", "libpulse.so.0",
    "libsamplerate.so.0" };
// Debian's SDL opens libdbus itself while its video starts, audio or not (a
// dlopen breakpoint shows it), so libpulse's link to it is not counted.
const std::set<std::string> kSdlOpensAnyway { "libdbus-1.so.3" };

struct Resident {
    int64_t kib = 0;
    int64_t proportionalKiB = 0;
    std::optional<soak::LibraryShare> sdlAudio;
};

// Resident memory of the front end shown with entries rows, after OK, Down,
// Up, Down and Up have been handled; nullopt when it could not be measured.
std::optional<Resident> ResidentAfterKeys(int entries,
    const std::map<std::string, std::string>& display)
{
    Programs programs("--playlist", Playlist(entries), display);
    if (!programs.Ready() || !WaitUntilQuiet(programs.FrontEnd())) {
        std::fprintf(stderr, "front end did not start:\n%s", programs.Log().c_str());
        return std::nullopt;
    }
    for (uint32 key : { quorvant::kKeyOk, quorvant::kKeyDown, quorvant::kKeyUp, quorvant::kKeyDown,
             quorvant::kKeyUp }) {
        if (!programs.SendKey(key) || !WaitUntilQuiet(programs.FrontEnd()))
            return std::nullopt;
    }
    const auto sample = soak::SampleProcess(programs.FrontEnd());
    if (!sample)
        return std::nullopt;
    return Resident { sample->residentKiB, sample->proportionalKiB,
        soak::ResidentBehind(programs.FrontEnd(), kSdlAudioSonames, kSdlOpensAnyway) };
}

// Resident KiB of the platform floor program once it has drawn its frame.
std::optional<int64_t> PlatformFloor(const std::string& backend,
    const std::map<std::string, std::string>& display)
{
    testsupport::TempDir work;
    testsupport::SpawnOptions options;
    options.env = display;
    options.stdoutPath = work.File("floor.out");
    options.stderrPath = work.File("floor.err");
    ChildProcess floor({ Program("quorvant-platform-floor"), backend }, options);
    const bool drawn = testsupport::WaitUntil(
        [&] {
            return testsupport::ReadFile(work.File("floor.out")).find("ready") != std::string::npos;
        },
        10s);
    if (!drawn || !WaitUntilQuiet(floor.Pid())) {
        std::fprintf(stderr, "platform floor did not start:\n%s",
            testsupport::ReadFile(work.File("floor.err")).c_str());
        return std::nullopt;
    }
    const auto sample = soak::SampleProcess(floor.Pid());
    if (!sample)
        return std::nullopt;
    return sample->residentKiB;
}

void ReportMemory(const char* backend, const std::string& floorBackend,
    const std::map<std::string, std::string>& display)
{
    const auto full = ResidentAfterKeys(kEntries, display);
    const auto reference = ResidentAfterKeys(1, display);
    if (!full || !reference) {
        std::printf("%-9s resident memory: not measured\n", backend);
        return;
    }
    const auto megabytes = [](int64_t kib) { return double(kib) * 1024 / 1e6; };
    if (full->proportionalKiB > 0 && reference->proportionalKiB > 0) {
        std::printf("%-9s own share (PSS) 1920x1080, %d entries, 5 keys  %7.1f MB   reference "
                    "%7.1f MB (1 entry)"
                    "   ratio %5.2f   bound %.0f MB (%.1f MiB)\n",
            backend, kEntries, megabytes(full->proportionalKiB),
            megabytes(reference->proportionalKiB),
            double(full->proportionalKiB) / double(reference->proportionalKiB), kMemoryBoundMB,
            kMemoryBoundMB * 1e6 / 1048576);
    } else {
        std::printf("%-9s own share (PSS): not measured (no /proc/PID/smaps_rollup)\n", backend);
    }
    std::printf("%-9s resident memory (RSS) 1920x1080, %d entries, 5 keys  %7.1f MB   reference "
                "%7.1f MB (1 entry)"
                "   ratio %5.2f   bound none\n",
        backend, kEntries, megabytes(full->kib), megabytes(reference->kib),
        double(full->kib) / double(reference->kib));
    if (full->sdlAudio) {
        std::printf("%-9s of that, in %d libraries only SDL's audio back ends link  %7.1f MB   "
                    "reference %7.1f MB (the whole front end)   ratio %5.2f   bound none\n",
            backend, full->sdlAudio->libraries, megabytes(full->sdlAudio->residentKiB),
            megabytes(full->kib), double(full->sdlAudio->residentKiB) / double(full->kib));
    }
    const auto floor = PlatformFloor(floorBackend, display);
    if (!floor) {
        std::printf("%-9s resident memory above the platform floor: not measured\n", backend);
        return;
    }
    std::printf("%-9s resident memory above the platform floor, %d entries  %7.1f MB   reference "
                "%7.1f MB (the floor: same libraries, one painted screen, one line, no kit)"
                "   ratio %5.2f   bound none\n",
        backend, kEntries, megabytes(full->kib - *floor), megabytes(*floor),
        double(full->kib - *floor) / double(*floor));
}

void ReportHiddenCpu(double seconds)
{
    Programs programs("--demo", "",
        { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "1920x1080" } });
    if (!programs.Ready()) {
        std::printf("headless  cpu hidden: not measured\n%s", programs.Log().c_str());
        return;
    }
    std::this_thread::sleep_for(2s);  // past start-up
    const auto frontStart = soak::ThreadCpuSeconds(programs.FrontEnd());
    const auto playerStart = soak::ThreadCpuSeconds(programs.Player());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto frontEnd = soak::ThreadCpuSeconds(programs.FrontEnd());
    const auto player = soak::ThreadCpuSeconds(programs.Player());
    const double elapsed
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!frontStart || !playerStart || !frontEnd || !player) {
        std::printf("headless  cpu hidden: not measured (a program ended)\n");
        return;
    }
    const double front = 100 * (*frontEnd - *frontStart) / elapsed;
    const double peer = 100 * (*player - *playerStart) / elapsed;
    std::printf("headless  cpu hidden over %.0f s, demo player  %7.3f %% of a core   reference "
                "%7.3f %% (the player)"
                "   ratio %5.2f   bound %.1f %%\n",
        elapsed, front, peer, peer > 0 ? front / peer : 0.0, kCpuBoundPercent);
}

}  // namespace

int main(int argc, char** argv)
{
    double cpuSeconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cpu-seconds")
            cpuSeconds = std::max(1.0, std::atof(argv[i + 1]));
        else if (option == "--bin")
            sBinaryDir = argv[i + 1];
    }
    const testsupport::Watchdog watchdog(std::chrono::seconds(int64_t(cpuSeconds) + 600),
        "footprint bench");
    signal(SIGPIPE, SIG_IGN);
    std::printf("footprint bench: programs from %s\n", sBinaryDir.c_str());
    std::fflush(stdout);

    ReportMemory("headless", "headless",
        { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "1920x1080" } });
    std::fflush(stdout);
    {
        std::optional<testsupport::XServer> server;
        if (testsupport::HaveTool("Xvfb"))
            server.emplace("1920x1080x24");
        if (!server || server->Display().empty()) {
            std::printf("sdl/Xvfb  skipped: Xvfb could not be started (Debian package xvfb)\n");
        } else {
            ReportMemory("sdl/Xvfb", "sdl",
                { { "QUORVANT_DISPLAY", "sdl" }, { "DISPLAY", server->Display() },
                    { "SDL_VIDEODRIVER", "x11" }, { "WAYLAND_DISPLAY", "" } });
        }
    }
    std::fflush(stdout);
    ReportHiddenCpu(cpuSeconds);
    return 0;
}
