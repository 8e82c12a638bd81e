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
// Where the two busy threads land moves the cost of every entry: the
// window's and the player's serving thread spin on each other, and on a
// virtual machine two CPUs may share a cache one moment and not the next
// (a round trip costs about 1.0 or 1.8 us here, from where the host has
// put them). So each size is measured over several fresh players in
// rounds, one run of each source back to back, taking turns to go first.
// A row gives the median of its runs and the best run, to show the
// spread. --mpd is set against --playlist round by round: the two runs of
// a round meet the machine in much the same state, which two medians of
// runs drawn apart do not (each run lands near one of two levels, so a
// median can land on either). Left to the scheduler, a fresh --mpd player
// (with MPD's threads about) lands on the slower level more often than a
// --playlist one, so while a size is measured on both, the bench, its
// players and MPD are held on two CPUs: both runs of a round meet the
// same pair.
//
//   frontend_key_bench [--quick] [--entries N] [--runs R] [--anywhere]
//     --quick: 1,000 entries, one run; --entries: that size only;
//     --runs: rounds, a fresh player of each source in every one
//             (default 15, 3 at 100,000)
//     --anywhere: every process on whichever CPUs the scheduler picks
#include "BenchPlayers.h"
#include "InProcessFrontEnd.h"

#include "Stats.h"

#include <Messenger.h>
#include <QuorvantProtocol.h>
#include <TestSupport.h>

#include <sched.h>
#include <sys/types.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One row's figures over the fresh players it was measured with, one run a
// round from the first round on (a source that fails is not run again).
struct Rounds {
    std::vector<Figures> runs;

    template <typename Field>
    double Median(Field field) const
    {
        std::vector<double> values;
        for (const Figures& figures : runs)
            values.push_back(field(figures));
        return MedianOf(std::move(values));
    }
    double Key() const
    {
        return Median([](const Figures& f) { return f.key.median; });
    }
    double P99() const
    {
        return Median([](const Figures& f) { return f.key.p99; });
    }
    double Trip() const
    {
        return Median([](const Figures& f) { return f.trip; });
    }
    double Best() const
    {
        const auto fastest = std::min_element(runs.begin(), runs.end(),
            [](const Figures& a, const Figures& b) { return a.key.median < b.key.median; });
        return fastest == runs.end() ? 0 : fastest->key.median;
    }
    // Each round's key over the other's key of the same round, for the
    // rounds both have.
    std::vector<double> PerRound(const Rounds& other) const
    {
        std::vector<double> ratios;
        for (size_t round = 0; round < std::min(runs.size(), other.runs.size()); round++) {
            if (other.runs[round].key.median > 0)
                ratios.push_back(runs[round].key.median / other.runs[round].key.median);
        }
        return ratios;
    }
};

struct Choice {
    std::vector<int32> sizes = { 1000, 16384, 100000 };
    int runs = 0;  // 0: by size
    bool anywhere = false;
};

// The CPUs the bench lets its threads and the processes it starts use:
// every CPU it was given, or two of them while a size is measured on both
// players, so that the two runs of a round meet the same pair.
class CpuHold {
public:
    CpuHold()
    {
        CPU_ZERO(&fAll);
        CPU_ZERO(&fPair);
        if (sched_getaffinity(0, sizeof fAll, &fAll) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE && fPicked.size() < 2; ++cpu) {
            if (CPU_ISSET(cpu, &fAll))
                fPicked.push_back(cpu);
        }
        for (const int cpu : fPicked)
            CPU_SET(cpu, &fPair);
    }

    // The two CPUs, or an empty list where fewer than two are given.
    std::vector<int> Pair() const { return fPicked.size() == 2 ? fPicked : std::vector<int> {}; }

    // Every thread of this process, and every process started from then on,
    // on the pair (when there is one) or on all the CPUs given.
    void Hold(bool onPair) const
    {
        const cpu_set_t& cpus = onPair && fPicked.size() == 2 ? fPair : fAll;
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
    std::vector<int> fPicked;
};

// 100,000 entries take a few seconds a run, so they get fewer runs, but
// still more than one: a single run is whatever placement it drew.
int RoundsFor(int32 entries, const Choice& choice)
{
    if (choice.runs > 0)
        return choice.runs;
    return entries >= 100000 ? 3 : 15;
}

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

void PrintHeader(const std::vector<int>& pair)
{
    if (!pair.empty())
        std::printf("CPUs: while a size is measured on both players, this process, the players\n"
                    "and MPD are held on CPUs %d and %d, so that the two runs of a round meet the\n"
                    "same pair; a size measured on --playlist alone runs where the scheduler puts\n"
                    "it, as everything does with --anywhere.\n",
            pair[0], pair[1]);
    else
        std::printf("CPUs: wherever the scheduler puts each process.\n");
    std::printf(
        "Top-level Down, from sending the key until the front end's window has presented the\n"
        "frame it leads to, headless 1920x1080, against quorvant-player (a separate process).\n"
        "Presented: a marker message sent right behind the key, on the same connection, reaches\n"
        "a handler on the window's thread. The window handles its messages in order and draws\n"
        "and presents what each one changed before taking the next, so by then the key's frame\n"
        "is on the headless screen. The bench thread sleeps until that handler runs: one\n"
        "wake-up per key, nothing per request. The window runs in this process, under an\n"
        "application that hands it every message it receives, as the front end's does.\n"
        "Reference: one entry-title round trip from this process to the same player.\n"
        "Runs: fresh player processes; a round is one run of each, back to back, --playlist\n"
        "and --mpd taking turns to go first. Key, p99 and trip are the medians over the runs,\n"
        "best the fastest run's key; vs list is the median over the rounds of each round's\n"
        "--mpd key over its --playlist key, so the two players of a round meet the machine in\n"
        "the same state.\n\n");
    std::printf("%-10s %7s %4s %9s %9s %9s %10s %9s %9s %11s %8s %8s\n", "player", "entries",
        "runs", "key (ms)", "best (ms)", "p99 (ms)", "us/entry", "target", "trip (us)",
        "(n+1) trips", "ratio", "vs list");
}

void PrintRow(const Run& run, const Rounds& rounds, const Rounds* playlist)
{
    char target[16] = "-";
    if (run.targetMs > 0)
        std::snprintf(target, sizeof target, "<=%.0f ms", run.targetMs);
    char versus[16] = "-";
    const std::vector<double> perRound
        = playlist != nullptr ? rounds.PerRound(*playlist) : std::vector<double> {};
    if (!perRound.empty())
        std::snprintf(versus, sizeof versus, "%.2f", MedianOf(perRound));
    const double trips = double(run.entries + 1) * rounds.Trip();
    std::printf("%-10s %7d %4zu %9.2f %9.2f %9.2f %10.2f %9s %9.1f %11.2f %8.2f %8s\n", run.source,
        run.entries, rounds.runs.size(), rounds.Key() / 1000, rounds.Best() / 1000,
        rounds.P99() / 1000, rounds.Key() / run.entries, target, rounds.Trip(), trips / 1000,
        rounds.Key() / trips, versus);
    std::printf("%-10s %7s %4s runs (ms):", "", "", "");
    for (const Figures& figures : rounds.runs)
        std::printf(" %.2f", figures.key.median / 1000);
    std::printf("\n");
    if (!perRound.empty()) {
        std::printf("%-10s %7s %4s vs list by round:", "", "", "");
        for (const double ratio : perRound)
            std::printf(" %.2f", ratio);
        std::printf("\n");
    }
    std::fflush(stdout);
}

int Drive(keybench::InProcessFrontEnd& frontEnd, const Choice& choice, const CpuHold* hold)
{
    if (!testsupport::WaitUntil([] { return BMessenger(kFrontEndSignature).IsValid(); }, 10000ms)
        || frontEnd.KeyToPresented(kKeyOk) < 0) {
        std::fprintf(stderr, "frontend_key_bench: the window never showed\n");
        return 1;
    }
    PrintHeader(hold ? hold->Pair() : std::vector<int> {});
    int status = 0;
    for (const int32 entries : choice.sizes) {
        const double target = entries == 1000 ? 5 : entries == 16384 ? 50 : 300;
        std::vector<Run> runs = { { "--playlist", entries, target } };
        if (entries < 100000)
            runs.push_back({ "--mpd", entries, 0 });
        if (hold != nullptr)
            hold->Hold(runs.size() > 1);
        std::vector<Rounds> rounds(runs.size());
        std::vector<std::string> problems(runs.size());
        const int count = RoundsFor(entries, choice);
        for (int round = 0; round < count; ++round) {
            // Each source goes first in every other round.
            for (size_t turn = 0; turn < runs.size(); ++turn) {
                const size_t which = (turn + size_t(round)) % runs.size();
                if (!problems[which].empty())
                    continue;
                std::string problem;
                const std::optional<Figures> figures = MeasureRun(frontEnd, runs[which], &problem);
                if (figures) {
                    rounds[which].runs.push_back(*figures);
                    continue;
                }
                // A player that could not be set up skips its rows; a window
                // that stopped presenting fails the bench, whatever ran before.
                if (problem.empty())
                    status = 1;
                problems[which] = problem.empty() ? "the window stopped presenting" : problem;
            }
        }
        for (size_t which = 0; which < runs.size(); ++which) {
            const Run& run = runs[which];
            if (rounds[which].runs.empty()) {
                std::printf("%-10s %7d skipped: %s\n", run.source, run.entries,
                    problems[which].c_str());
                continue;
            }
            PrintRow(run, rounds[which], which > 0 ? &rounds[0] : nullptr);
        }
    }
    std::printf("\nratio: key / ((n+1) x trip); vs list: median over the rounds of --mpd key / "
                "--playlist key of the same round and size (target <= 1.2)\n");
    return status;
}

// The choice the arguments make, or nullopt (and a line said) when they
// make none.
std::optional<Choice> ParseArguments(int argc, char** argv)
{
    Choice choice;
    for (int i = 1; i < argc; i++) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--quick") == 0) {
            choice.sizes = { 1000 };
            choice.runs = 1;
        } else if (std::strcmp(argv[i], "--entries") == 0 && hasValue) {
            const long entries = std::strtol(argv[++i], nullptr, 10);
            if (entries < 1 || entries > 1000000)
                break;
            choice.sizes = { int32(entries) };
        } else if (std::strcmp(argv[i], "--runs") == 0 && hasValue) {
            const long runs = std::strtol(argv[++i], nullptr, 10);
            if (runs < 1 || runs > 1000)
                break;
            choice.runs = int(runs);
        } else if (std::strcmp(argv[i], "--anywhere") == 0) {
            choice.anywhere = true;
        } else {
            break;
        }
        if (i + 1 == argc)
            return choice;
    }
    if (argc == 1)
        return choice;
    std::fprintf(stderr,
        "usage: frontend_key_bench [--quick] [--entries 1-1000000] [--runs 1-1000] "
        "[--anywhere]\n");
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<Choice> choice = ParseArguments(argc, argv);
    if (!choice)
        return 2;
    const CpuHold hold;
    testsupport::ScopedRuntimeDir runtime;
    testsupport::ScopedEnv display("QUORVANT_DISPLAY", "headless");
    testsupport::ScopedEnv screen("QUORVANT_SCREEN", "1920x1080");
    testsupport::Watchdog watchdog(40min, "frontend_key_bench");

    keybench::InProcessFrontEnd frontEnd;
    int status = 0;
    std::thread driver([&] {
        status = Drive(frontEnd, *choice, choice->anywhere ? nullptr : &hold);
        frontEnd.PostMessage(B_QUIT_REQUESTED);
    });
    frontEnd.Run();
    driver.join();
    return status;
}
