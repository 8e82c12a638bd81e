// quorvant-player --mpris mirroring VLC on a private session bus, in two
// figures, each set against a reference measured in the same run:
//
//  - a top-level Down of the front end (key to presented frame, headless
//    1920x1080) with 1,000 entries, against --playlist with the same
//    titles: the mirror answers from memory, so the two should cost the
//    same (target <= 1.2x). Rounds of one fresh player of each, taking
//    turns to go first; the ratio is the median of each round's ratio.
//  - the first mirror of a 10,000-entry VLC queue, from starting
//    quorvant-player until it counts all 10,000, against reading Tracks and
//    GetTracksMetadata of every id in one call from this process (target
//    <= 1.5x): the slices cost little more than the one big call.
//
// VLC gets its titles from the playlist (#EXTINF), so it has no tags to
// read; every entry is the same short silent file. As in the front end's
// key bench, where the window's and the player's threads land moves every
// entry's cost, so while keys are timed this process and the players it
// starts are held on two CPUs (VLC, started before, runs anywhere).
//
//   mpris_bench [--quick]    --quick: fewer rounds
#include "BenchPlayers.h"
#include "InProcessFrontEnd.h"
#include "MprisPlayers.h"

#include "BenchPlayer.h"
#include "Stats.h"

#include <Messenger.h>
#include <QuorvantProtocol.h>
#include <TestSupport.h>

#include <sched.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using namespace quorvant;
using playertest::BusClient;
using playertest::MediaPlayerProcess;
using playertest::SessionBus;

namespace {

constexpr int32 kKeyEntries = 1000;
constexpr int32 kMirrorEntries = 10000;

double MedianOf(std::vector<double> values)
{
    return Summarize(std::move(values)).median;
}

// An m3u of entries lines, each the same file under its own title.
void WriteQueue(const std::string& path, const std::string& file, int32 entries)
{
    std::string text = "#EXTM3U\n";
    for (int32 i = 0; i < entries; i++)
        text += "#EXTINF:1," + keybench::Title(i) + "\n" + file + "\n";
    testsupport::WriteFile(path, text);
}

// VLC on the bus with entries entries, ready once its Tracks lists them all.
std::unique_ptr<MediaPlayerProcess> StartVlc(const SessionBus& bus, int32 entries,
    std::string* problem)
{
    const std::string queue = bus.Dir().File("queue-" + std::to_string(entries) + ".m3u");
    WriteQueue(queue, bus.Dir().File("vlc-music/silence.flac"), entries);
    // The file is written by Start, before VLC reads the queue naming it.
    auto player = std::make_unique<MediaPlayerProcess>(MediaPlayerProcess::Kind::Vlc, bus,
        std::vector<playertest::TaggedFile> { { "silence.flac", "", false }, { queue, "" } }, 1.0);
    if (!player->Start(problem))
        return nullptr;
    BusClient client(bus.Address());
    if (!testsupport::WaitUntil(
            [&] { return client.Tracks(player->BusName()).size() == size_t(entries); }, 60s,
            20ms)) {
        *problem = "VLC never listed all " + std::to_string(entries) + " entries";
        return nullptr;
    }
    return player;
}

// Every thread of this process, and every process it starts from then on,
// on the first two CPUs it may use (or on all of them again).
class CpuHold {
public:
    CpuHold()
    {
        CPU_ZERO(&fAll);
        CPU_ZERO(&fPair);
        if (sched_getaffinity(0, sizeof fAll, &fAll) != 0)
            return;
        int picked = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && picked < 2; ++cpu) {
            if (CPU_ISSET(cpu, &fAll)) {
                CPU_SET(cpu, &fPair);
                picked++;
            }
        }
        fUsable = picked == 2;
    }
    void Hold(bool onPair) const
    {
        const cpu_set_t& cpus = onPair && fUsable ? fPair : fAll;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            const pid_t thread = pid_t(std::strtol(task.path().filename().c_str(), nullptr, 10));
            if (thread > 0)
                sched_setaffinity(thread, sizeof cpus, &cpus);
        }
    }

private:
    cpu_set_t fAll;
    cpu_set_t fPair;
    bool fUsable = false;
};

// A top-level Down then Up, samples times; the median Down.
std::optional<double> KeyMedian(keybench::InProcessFrontEnd& frontEnd, int samples)
{
    if (frontEnd.KeyToPresented(kKeyDown) < 0 || frontEnd.KeyToPresented(kKeyUp) < 0)
        return std::nullopt;
    std::vector<double> downs;
    for (int i = 0; i < samples; i++) {
        const double down = frontEnd.KeyToPresented(kKeyDown);
        if (down < 0 || frontEnd.KeyToPresented(kKeyUp) < 0)
            return std::nullopt;
        downs.push_back(down);
    }
    return MedianOf(std::move(downs));
}

// The last title is the one VLC lists last: once it is in, all are.
bool ListsLastTitle(int32 entries)
{
    BMessage request(B_GET_PROPERTY), reply;
    request.AddSpecifier(kPropertyEntry, entries - 1);
    request.AddSpecifier(kPropertyPlaylist);
    std::string title;
    return BMessenger(kPlayerSignature).SendMessage(&request, &reply) == B_OK
        && reply.FindString(kFieldTitle, &title) == B_OK && title == keybench::Title(entries - 1);
}

std::optional<double> MprisKey(keybench::InProcessFrontEnd& frontEnd, int samples)
{
    testsupport::ChildProcess player;
    std::optional<double> key;
    if (benchplayer::StartPlayer({ "--mpris=vlc" }, kKeyEntries, 60s, &player)
        && testsupport::WaitUntil([] { return ListsLastTitle(kKeyEntries); }, 30s, 20ms))
        key = KeyMedian(frontEnd, samples);
    player.Stop(SIGTERM, 5000ms);
    return key;
}

std::optional<double> PlaylistKey(keybench::InProcessFrontEnd& frontEnd, int samples)
{
    testsupport::TempDir dir;
    testsupport::ChildProcess player;
    std::optional<double> key;
    if (keybench::StartPlaylistPlayer(dir, kKeyEntries, &player))
        key = KeyMedian(frontEnd, samples);
    player.Stop(SIGTERM, 5000ms);
    return key;
}

int KeyPart(keybench::InProcessFrontEnd& frontEnd, const SessionBus& bus, int rounds)
{
    std::string problem;
    const auto vlc = StartVlc(bus, kKeyEntries, &problem);
    if (!vlc) {
        std::printf("key: skipped: %s\n", problem.c_str());
        return 1;
    }
    const CpuHold hold;
    hold.Hold(true);
    // One run thrown away: the window's first keys after it showed were
    // seen to be slow for a whole run, whichever player came first.
    if (!PlaylistKey(frontEnd, 5)) {
        std::printf("key: skipped: quorvant-player --playlist never listed all entries\n");
        hold.Hold(false);
        return 1;
    }
    std::vector<double> mpris, playlist, ratios;
    for (int round = 0; round < rounds; round++) {
        std::optional<double> a, b;
        if (round % 2 == 0) {
            a = PlaylistKey(frontEnd, 21);
            b = MprisKey(frontEnd, 21);
        } else {
            b = MprisKey(frontEnd, 21);
            a = PlaylistKey(frontEnd, 21);
        }
        if (!a || !b) {
            std::printf("key: round %d failed\n", round);
            hold.Hold(false);
            return 1;
        }
        playlist.push_back(*a);
        mpris.push_back(*b);
        ratios.push_back(*b / *a);
        std::printf("key round %d: --playlist %.2f ms, --mpris %.2f ms, ratio %.2f\n", round,
            *a / 1000, *b / 1000, *b / *a);
    }
    hold.Hold(false);
    std::printf("row\ttop-level Down, key to presented frame, headless 1920x1080, --mpris=vlc, "
                "%d entries\t%.2f ms (median of %d rounds)\t--playlist, same titles, %.2f ms "
                "(median of each round's ratio; target <= 1.2x)\t%.2f\n",
        kKeyEntries, MedianOf(mpris) / 1000, rounds, MedianOf(playlist) / 1000, MedianOf(ratios));
    return 0;
}

// Microseconds from starting quorvant-player until it counts entries rows.
std::optional<double> FirstMirror(int32 entries)
{
    const bigtime_t start = system_time();
    testsupport::ChildProcess player({ testsupport::BinaryPath("quorvant-player"), "--mpris=vlc" });
    const bool listed = testsupport::WaitUntil([&] { return benchplayer::PlayerHolds(entries); },
        60s, std::chrono::milliseconds(1));
    const bigtime_t took = system_time() - start;
    player.Stop(SIGTERM, 5000ms);
    return listed ? std::optional<double>(double(took)) : std::nullopt;
}

// Microseconds for Tracks and GetTracksMetadata of every id in one call.
std::optional<double> OneCall(BusClient& client, const std::string& name, int32 entries)
{
    const bigtime_t start = system_time();
    const std::vector<std::string> ids = client.Tracks(name);
    const bool read = ids.size() == size_t(entries) && client.ReadMetadata(name, ids);
    const bigtime_t took = system_time() - start;
    return read ? std::optional<double>(double(took)) : std::nullopt;
}

int MirrorPart(const SessionBus& bus, int rounds)
{
    std::string problem;
    const auto vlc = StartVlc(bus, kMirrorEntries, &problem);
    if (!vlc) {
        std::printf("first mirror: skipped: %s\n", problem.c_str());
        return 1;
    }
    BusClient client(bus.Address());
    std::vector<double> mirror, call, ratios;
    for (int round = 0; round < rounds; round++) {
        std::optional<double> ours, reference;
        if (round % 2 == 0) {
            reference = OneCall(client, vlc->BusName(), kMirrorEntries);
            ours = FirstMirror(kMirrorEntries);
        } else {
            ours = FirstMirror(kMirrorEntries);
            reference = OneCall(client, vlc->BusName(), kMirrorEntries);
        }
        if (!ours || !reference) {
            std::printf("first mirror: round %d failed\n", round);
            return 1;
        }
        mirror.push_back(*ours);
        call.push_back(*reference);
        ratios.push_back(*ours / *reference);
        std::printf("first mirror round %d: --mpris %.1f ms, one call %.1f ms, ratio %.2f\n", round,
            *ours / 1000, *reference / 1000, *ours / *reference);
    }
    std::printf("row\tfirst mirror of a %d-entry VLC queue, from starting quorvant-player "
                "--mpris=vlc until it counts them all\t%.1f ms (median of %d rounds)\tTracks and "
                "GetTracksMetadata of all ids in one call from the bench, %.1f ms (median of "
                "each round's ratio; target <= 1.5x)\t%.2f\n",
        kMirrorEntries, MedianOf(mirror) / 1000, rounds, MedianOf(call) / 1000, MedianOf(ratios));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (argc > 2 || (argc == 2 && !quick)) {
        std::fprintf(stderr, "usage: mpris_bench [--quick]\n");
        return 2;
    }
    for (const auto kind : { MediaPlayerProcess::Kind::Vlc }) {
        const std::string why = SessionBus::Unavailable().empty()
            ? MediaPlayerProcess::Unavailable(kind)
            : SessionBus::Unavailable();
        if (!why.empty()) {
            std::printf("skipped: %s\n", why.c_str());
            return 0;
        }
    }
    testsupport::ScopedRuntimeDir runtime;
    testsupport::ScopedEnv display("QUORVANT_DISPLAY", "headless");
    testsupport::ScopedEnv screen("QUORVANT_SCREEN", "1920x1080");
    testsupport::Watchdog watchdog(20min, "mpris_bench");
    SessionBus bus;
    std::string problem;
    if (!bus.Start(&problem)) {
        std::fprintf(stderr, "mpris_bench: %s\n", problem.c_str());
        return 1;
    }
    testsupport::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str());

    keybench::InProcessFrontEnd frontEnd;
    int status = 0;
    std::thread driver([&] {
        if (!testsupport::WaitUntil([] { return BMessenger(kFrontEndSignature).IsValid(); }, 10s)
            || frontEnd.KeyToPresented(kKeyOk) < 0) {
            std::fprintf(stderr, "mpris_bench: the window never showed\n");
            status = 1;
        } else {
            status = KeyPart(frontEnd, bus, quick ? 2 : 9) | MirrorPart(bus, quick ? 2 : 7);
        }
        frontEnd.PostMessage(B_QUIT_REQUESTED);
    });
    frontEnd.Run();
    driver.join();
    return status;
}
