// player_rebuild_bench: what one playlist rebuild costs the front end (a
// count, then one title request per entry) against quorvant-player on a
// private MPD and on a playlist file, set against `mpc playlist` and
// straight per-entry requests on the same MPD and against the kit's bare
// round trip, all measured in this run. Also the endpoint's own work per
// request as a share of a request's round trip.
//
//   player_rebuild_bench [--quick]      (--quick: 1,000 entries only)
#include "BenchPlayer.h"
#include "Measurements.h"
#include "MpdServer.h"
#include "TestSupport.h"

#include <QuorvantProtocol.h>

#include <Message.h>
#include <Messenger.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace playerbench;
using testsupport::ChildProcess;

namespace {

// One printed line. entries is 0 for figures that describe a single request, and micros is then
// already the time per request. ratio is micros divided by the figure that `against` names.
struct Row {
    std::string name;
    int32 entries;
    double micros;  // median total
    double ratio;
    std::string against;
};

// readlink does not terminate the path, so the returned length sets its end. main uses the result
// to start this same program again as the echo server.
std::string SelfPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// The process is handed back even when the entries never showed up, so the caller still owns it
// and can stop it.
ChildProcess StartPlayer(const std::vector<std::string>& arguments, int32 entries)
{
    ChildProcess player;
    if (!benchplayer::StartPlayer(arguments, entries, 120s, &player))
        std::fprintf(stderr, "player_rebuild_bench: quorvant-player never listed %d entries\n",
            entries);
    return player;
}

// Used for the playlist file and the MPD library alike, so both rebuilds carry titles of equal
// length.
std::string Title(int32 i)
{
    return "Benchmark title number " + std::to_string(i);
}

double PlaylistRebuild(int32 entries, int runs)
{
    // Declared before the player, so the directory holding its playlist is removed only after the
    // player object is gone.
    testsupport::TempDir dir;
    benchplayer::WritePlaylist(dir.File("playlist"), entries, Title);
    ChildProcess player
        = StartPlayer({ "--playlist", dir.File("playlist"), "--advance-every", "0" }, entries);
    const double micros = MedianRebuild(quorvant::kPlayerSignature, entries, runs);
    player.Stop(SIGTERM, 5000ms);
    return micros;
}

// The rebuild through MPD is set against the playlist file's time, the other two against that MPD
// rebuild. With 10000 us for the file, 12000 for the MPD rebuild and 6000 for mpc, the ratios are
// 1.20 and 0.50.
void MpdRows(int32 entries, int runs, double playlistMicros, std::vector<Row>* rows)
{
    const std::unique_ptr<playertest::MpdServer> server = benchplayer::NumberedMpd(entries, Title);
    std::string problem;
    if (!server->Start(&problem)) {
        std::fprintf(stderr, "player_rebuild_bench: %s\n", problem.c_str());
        return;
    }
    ChildProcess player = StartPlayer({ "--mpd", server->Socket() }, entries);
    const double mpd = MedianRebuild(quorvant::kPlayerSignature, entries, runs);
    // Stopped before the next two measurements, so the player doesn't share the MPD server with
    // them.
    player.Stop(SIGTERM, 5000ms);
    const double mpc = MedianMpcPlaylist(server->Socket(), runs);
    const double direct = MedianDirectMpd(server->Socket(), entries, runs);
    rows->push_back(
        { "--mpd rebuild", entries, mpd, mpd / playlistMicros, "--playlist rebuild (target ~1)" });
    rows->push_back({ "mpc playlist (whole process)", entries, mpc, mpc / mpd, "--mpd rebuild" });
    rows->push_back(
        { "playlistinfo per entry, direct", entries, direct, direct / mpd, "--mpd rebuild" });
}

void PrintTable(const std::vector<Row>& rows)
{
    std::printf("%-42s %8s %11s %10s %7s  %s\n", "player rebuild (medians)", "entries", "total ms",
        "us/entry", "ratio", "against");
    for (const Row& row : rows) {
        char entries[16] = "-", total[16] = "-";
        double perRequest = row.micros;
        if (row.entries > 0) {
            std::snprintf(entries, sizeof entries, "%d", row.entries);
            std::snprintf(total, sizeof total, "%.2f", row.micros / 1000.0);
            // A rebuild is one count plus one request per entry, hence the added 1: 20020 us over
            // 1000 entries prints as 20.02 ms in total and 20.00 us each.
            perRequest = row.micros / (row.entries + 1);
        }
        std::printf("%-42s %8s %11s %10.2f %7.2f  %s\n", row.name.c_str(), entries, total,
            perRequest, row.ratio, row.against.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The copy started below leaves here, before it would set up a runtime directory and watchdog
    // or measure anything.
    if (argc > 1 && std::strcmp(argv[1], "--echo") == 0)
        return RunEchoServer();
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;

    testsupport::ScopedRuntimeDir runtime;
    testsupport::Watchdog watchdog(15min, "player_rebuild_bench");

    ChildProcess echo({ SelfPath(), "--echo" });
    // Starting the process doesn't mean its signature can be found yet, and a request sent too
    // early would void the whole series.
    testsupport::WaitUntil([] { return BMessenger(kEchoSignature).IsValid(); }, 10s);
    const RoundTrip roundTrip = MeasureRoundTrip(kEchoSignature, 20000);
    // The echo server is gone before the remaining work is timed; its figures are kept for the
    // ratios below.
    echo.Stop(SIGTERM, 5000ms);
    const double work = EndpointWorkPerRequest(10000, 200000);

    std::vector<Row> rows;
    rows.push_back({ "kit round trip, empty reply (median)", 0, roundTrip.median,
        roundTrip.median / roundTrip.mean, "kit round trip, mean" });
    rows.push_back({ "kit round trip, empty reply (mean)", 0, roundTrip.mean, 1.0, "(reference)" });
    const std::string mpdMissing = playertest::MpdServer::Unavailable();
    double playlistPerRequest = 0;
    for (int32 entries : quick ? std::vector<int32> { 1000 } : std::vector<int32> { 1000, 10000 }) {
        // The long list gets fewer runs because each is about ten times the work: 5 runs make
        // 50005 requests, 15 runs of the short one 15015.
        const int runs = entries >= 10000 ? 5 : 15;
        const double playlist = PlaylistRebuild(entries, runs);
        // Zero means not yet set, so the first size, 1000 entries, supplies the per-request time
        // that the endpoint row is divided by.
        if (playlistPerRequest == 0)
            playlistPerRequest = playlist / (entries + 1);
        // Compares the rebuild with the same number of bare round trips. At a mean of 10 us, 1000
        // entries give 10010 us, so a rebuild of 15015 us shows 1.50. The mean is used because a
        // total includes the slow requests too.
        rows.push_back({ "--playlist rebuild", entries, playlist,
            playlist / (roundTrip.mean * (entries + 1)), "kit round trip x (entries+1)" });
        if (mpdMissing.empty())
            MpdRows(entries, runs, playlist, &rows);
    }
    // The share of one playlist request spent in the endpoint: 2 us of work against 16 us per
    // request gives 0.125, printed to two places. It has to follow the loop, which sets the
    // divisor.
    rows.push_back({ "endpoint work (per request)", 0, work, work / playlistPerRequest,
        "--playlist request (target < 0.20)" });
    PrintTable(rows);
    if (!mpdMissing.empty())
        std::printf("MPD rows skipped: %s\n", mpdMissing.c_str());
    return 0;
}
