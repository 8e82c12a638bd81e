// How long a top-level key takes the front end, from the key to the
// presented frame, headless at 1920x1080, against quorvant-player on a
// playlist file (1,000, 16,384 and 100,000 entries) and on a private MPD
// (1,000 and 16,384). A top-level Down moves the mark from the playlist to
// the transport bar and the redraw that follows rebuilds the playlist: a
// count and one title request per entry, then drawing and presenting. An
// Up after each Down (also timed, not reported) moves it back.
//
// How "presented" is decided is printed with the figures (see
// InProcessFrontEnd.h). The reference is the entry-title round trip from
// this process to the same player, measured in the same run; --mpd rows
// are also set against the --playlist row of the same size.
//
//   frontend_key_bench [--quick]     (--quick: 1,000 entries only)
#include "BenchPlayers.h"
#include "InProcessFrontEnd.h"

#include "Stats.h"

#include <Messenger.h>
#include <QuorvantProtocol.h>
#include <TestSupport.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace quorvant;

namespace {

struct Run {
    const char* source;  // "--playlist" or "--mpd"
    int32 entries;
    double targetMs;  // 0: none of its own
};

struct Figures {
    Summary key;      // microseconds
    double trip = 0;  // one round trip, microseconds
};

int SamplesFor(int32 entries)
{
    return entries >= 100000 ? 5 : entries >= 10000 ? 9 : 21;
}

// Down then Up, samples times; the Down's figures.
std::optional<Summary> KeySamples(keybench::InProcessFrontEnd& frontEnd, int samples)
{
    // Once each first: the rebuilds that see the new player's entries.
    if (frontEnd.KeyToPresented(kKeyDown) < 0 || frontEnd.KeyToPresented(kKeyUp) < 0)
        return std::nullopt;
    std::vector<double> downs;
    for (int i = 0; i < samples; i++) {
        const double down = frontEnd.KeyToPresented(kKeyDown);
        if (down < 0 || frontEnd.KeyToPresented(kKeyUp) < 0)
            return std::nullopt;
        downs.push_back(down);
    }
    return Summarize(std::move(downs));
}

std::optional<Figures> Measure(keybench::InProcessFrontEnd& frontEnd, int32 entries)
{
    Figures figures;
    figures.trip = keybench::TitleRoundTrip(entries, 2000);
    const std::optional<Summary> key = KeySamples(frontEnd, SamplesFor(entries));
    if (!key)
        return std::nullopt;
    figures.key = *key;
    return figures;
}

std::optional<Figures> MeasureRun(keybench::InProcessFrontEnd& frontEnd, const Run& run,
    std::string* problem)
{
    if (std::strcmp(run.source, "--mpd") == 0) {
        keybench::MpdPlayer player(run.entries);
        if (!player.Problem().empty()) {
            *problem = player.Problem();
            return std::nullopt;
        }
        return Measure(frontEnd, run.entries);
    }
    testsupport::TempDir dir;
    testsupport::ChildProcess player;
    std::optional<Figures> figures;
    if (keybench::StartPlaylistPlayer(dir, run.entries, &player))
        figures = Measure(frontEnd, run.entries);
    else
        *problem = "quorvant-player --playlist never listed all entries";
    player.Stop(SIGTERM, 5000ms);
    return figures;
}

void PrintHeader()
{
    std::printf(
        "Top-level Down, from sending the key until the front end's window has presented the\n"
        "frame it leads to, headless 1920x1080, against quorvant-player (a separate process).\n"
        "Presented: a marker message sent right behind the key, on the same connection, reaches\n"
        "a handler on the window's thread. The window handles its messages in order and draws\n"
        "and presents what each one changed before taking the next, so by then the key's frame\n"
        "is on the headless screen. The bench thread sleeps until that handler runs: one\n"
        "wake-up per key, nothing per request. The window runs in this process, under an\n"
        "application that hands it every message it receives, as the front end's does.\n"
        "Reference: one entry-title round trip from this process to the same player.\n\n");
    std::printf("%-10s %7s %9s %9s %10s %9s %9s %11s %8s %8s\n", "player", "entries", "key (ms)",
        "p99 (ms)", "us/entry", "target", "trip (us)", "(n+1) trips", "ratio", "vs list");
}

void PrintRow(const Run& run, const Figures& figures, std::optional<double> playlistKey)
{
    char target[16] = "-";
    if (run.targetMs > 0)
        std::snprintf(target, sizeof target, "<=%.0f ms", run.targetMs);
    char versus[16] = "-";
    if (playlistKey)
        std::snprintf(versus, sizeof versus, "%.2f", figures.key.median / *playlistKey);
    const double trips = double(run.entries + 1) * figures.trip;
    std::printf("%-10s %7d %9.2f %9.2f %10.2f %9s %9.1f %11.2f %8.2f %8s\n", run.source,
        run.entries, figures.key.median / 1000, figures.key.p99 / 1000,
        figures.key.median / run.entries, target, figures.trip, trips / 1000,
        figures.key.median / trips, versus);
    std::fflush(stdout);
}

int Drive(keybench::InProcessFrontEnd& frontEnd, bool quick)
{
    if (!testsupport::WaitUntil([] { return BMessenger(kFrontEndSignature).IsValid(); }, 10000ms)
        || frontEnd.KeyToPresented(kKeyOk) < 0) {
        std::fprintf(stderr, "frontend_key_bench: the window never showed\n");
        return 1;
    }
    std::vector<Run> runs = { { "--playlist", 1000, 5 }, { "--mpd", 1000, 0 } };
    if (!quick)
        runs = { { "--playlist", 1000, 5 }, { "--playlist", 16384, 50 },
            { "--playlist", 100000, 300 }, { "--mpd", 1000, 0 }, { "--mpd", 16384, 0 } };
    PrintHeader();
    std::map<int32, double> playlistKeys;
    int status = 0;
    for (const Run& run : runs) {
        std::string problem;
        const std::optional<Figures> figures = MeasureRun(frontEnd, run, &problem);
        if (!figures) {
            std::printf("%-10s %7d skipped: %s\n", run.source, run.entries,
                problem.empty() ? "the window stopped presenting" : problem.c_str());
            status = problem.empty() ? 1 : status;
            continue;
        }
        const bool isMpd = std::strcmp(run.source, "--mpd") == 0;
        std::optional<double> versus;
        if (isMpd && playlistKeys.count(run.entries) > 0)
            versus = playlistKeys[run.entries];
        if (!isMpd)
            playlistKeys[run.entries] = figures->key.median;
        PrintRow(run, *figures, versus);
    }
    std::printf(
        "\nratio: key / ((n+1) x trip); vs list: --mpd key / --playlist key (target <= 1.2)\n");
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    testsupport::ScopedRuntimeDir runtime;
    testsupport::ScopedEnv display("QUORVANT_DISPLAY", "headless");
    testsupport::ScopedEnv screen("QUORVANT_SCREEN", "1920x1080");
    testsupport::Watchdog watchdog(40min, "frontend_key_bench");

    keybench::InProcessFrontEnd frontEnd;
    int status = 0;
    std::thread driver([&] {
        status = Drive(frontEnd, quick);
        frontEnd.PostMessage(B_QUIT_REQUESTED);
    });
    frontEnd.Run();
    driver.join();
    return status;
}
