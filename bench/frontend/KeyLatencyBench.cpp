// How long a top-level key takes the front end, against what the messaging
// alone costs. This process is the player (the tests' fake player, in
// process, so it can time each request as it arrives) and drives a real
// `quorvant` on the headless display.
//
// A top-level Down moves the mark from the playlist to the transport bar;
// the redraw that follows rebuilds the playlist (n + 1 requests), and then
// the window draws and presents. To see when that is done from outside,
// an Up is sent right behind the Down: it waits in the window's queue, so
// the first request of its own rebuild reaches the player only once the
// Down has been handled and presented. The figure is the time from sending
// the Down to that request. It also holds the Up's few steps before its
// first request (filling two markers, deleting the old rows).
//
// The reference is the same request/reply round trip (an entry title) to
// this player, made from another process (the fake player's --ping mode),
// as the front end makes it; the same from a thread of this process is
// printed beside it.
#include "FakePlayer.h"

#include "Stats.h"

#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>
#include <TestSupport.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace quorvant;

namespace {

const std::string kCount = "PCNT direct:Entry direct:Playlist";
const std::string kCurrent = "PGET index:Entry:-2 direct:Playlist";

// Requests as the player saw them: when, and whether a count or a pulse.
class Arrivals {
public:
    enum Kind { kCountKind, kPulseKind, kOtherKind };

    void Add(const std::string& line)
    {
        const Kind kind = line == kCount ? kCountKind : line == kCurrent ? kPulseKind : kOtherKind;
        std::lock_guard lock(fMutex);
        fTimes.push_back({system_time(), kind});
        fChanged.notify_all();
    }
    size_t Size()
    {
        std::lock_guard lock(fMutex);
        return fTimes.size();
    }
    // Waits for the wanted-th request of kind from index from on; its time
    // and index, or a time of -1.
    std::pair<bigtime_t, size_t> WaitFor(size_t from, Kind kind, size_t wanted, std::chrono::seconds limit = 60s)
    {
        std::unique_lock lock(fMutex);
        std::pair<bigtime_t, size_t> found{-1, 0};
        fChanged.wait_for(lock, limit, [&] {
            size_t seen = 0;
            for (size_t i = from; i < fTimes.size(); i++)
                if (fTimes[i].kind == kind && ++seen == wanted) {
                    found = {fTimes[i].time, i};
                    return true;
                }
            return false;
        });
        return found;
    }
    size_t CountBetween(size_t from, size_t to, Kind kind)
    {
        std::lock_guard lock(fMutex);
        size_t count = 0;
        for (size_t i = from; i < to && i < fTimes.size(); i++)
            count += fTimes[i].kind == kind;
        return count;
    }

private:
    struct Arrival {
        bigtime_t time;
        Kind kind;
    };
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<Arrival> fTimes;
};

double Median(std::vector<double> values)
{
    return Summarize(std::move(values)).median;
}

// The median round trip from a separate client process, or -1.
double OtherProcessRoundTrip(const testsupport::TempDir& dir, int rounds)
{
    testsupport::SpawnOptions spawn;
    spawn.stdoutPath = dir.File("ping");
    testsupport::ChildProcess ping(
        {testsupport::BinaryPath("quorvant-fake-player"), "--ping", std::to_string(rounds)}, spawn);
    const std::optional<int> status = ping.Wait(60000ms);
    if (!status || testsupport::ChildProcess::ExitCode(*status) != 0)
        return -1;
    return std::atof(testsupport::ReadFile(dir.File("ping")).c_str());
}

double InProcessRoundTrip(int rounds)
{
    const BMessenger player(kPlayerSignature);
    std::vector<double> times;
    for (int i = 0; i < rounds; i++) {
        BMessage request(B_GET_PROPERTY);
        request.AddSpecifier(kPropertyEntry, i % 100);
        request.AddSpecifier(kPropertyPlaylist);
        BMessage reply;
        const bigtime_t start = system_time();
        player.SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
        times.push_back(double(system_time() - start));
    }
    return Median(times);
}

void SetPlaylist(const testsupport::TempDir& dir, int32 entries)
{
    testsupport::WriteFile(dir.File("table"), "count " + std::to_string(entries) + "\ngenerate "
        + std::to_string(entries) + " Song\ncurrent Bench\n");
    BMessage reply;
    BMessenger(kPlayerSignature).SendMessage(fakeplayer::kReload, &reply);
}

// Down then Up, samples times; the front end is shown at the top level on the playlist.
std::vector<double> KeyLatencies(Arrivals& arrivals, int32 entries, int samples)
{
    const BMessenger frontEnd(kFrontEndSignature);
    std::vector<double> latencies;
    for (int tries = 0; int(latencies.size()) < samples && tries < 4 * samples; tries++) {
        const size_t mark = arrivals.Size();
        const bigtime_t sent = system_time();
        frontEnd.SendMessage(kKeyDown);
        frontEnd.SendMessage(kKeyUp);
        const auto [downStarted, downIndex] = arrivals.WaitFor(mark, Arrivals::kCountKind, 1);
        const auto [upStarted, upIndex] = arrivals.WaitFor(mark, Arrivals::kCountKind, 2);
        if (downStarted < 0 || upStarted < 0)
            return {};
        // The size watch asks for the count on a pulse of its own; a sample
        // with a pulse in it, or without the Down's n titles between the two
        // counts, is dropped.
        if (arrivals.CountBetween(mark, upIndex, Arrivals::kPulseKind) == 0
            && arrivals.CountBetween(downIndex, upIndex, Arrivals::kOtherKind) == size_t(entries))
            latencies.push_back(double(upStarted - sent));
        // Idle again once a pulse gets through after the Up's rebuild.
        if (arrivals.WaitFor(upIndex, Arrivals::kPulseKind, 1).first < 0)
            return {};
    }
    return latencies;
}

int Drive(Arrivals& arrivals, const testsupport::TempDir& dir)
{
    testsupport::SpawnOptions spawn;
    spawn.env = {{"QUORVANT_DISPLAY", "headless"}, {"QUORVANT_SCREEN", "1152x864"}};
    testsupport::ChildProcess frontEnd({testsupport::BinaryPath("quorvant")}, spawn);
    if (!testsupport::WaitUntil([] { return BMessenger(kFrontEndSignature).IsValid(); }, 10000ms)) {
        std::fprintf(stderr, "frontend_key_bench: quorvant did not start\n");
        return 1;
    }
    BMessenger(kFrontEndSignature).SendMessage(kKeyOk);
    arrivals.WaitFor(0, Arrivals::kPulseKind, 3);

    std::printf("Top-level Down, from sending the key until the window has presented the result\n"
                "(seen as the first request of an Up queued right behind it), against the\n"
                "round trip of one entry-title request to the same player, measured in this run.\n\n");
    std::printf("%8s %10s %17s %17s %17s %7s %17s\n", "entries", "key (ms)", "trip, process (us)",
        "trip, thread (us)", "(n+1) trips (ms)", "ratio", "extra/entry (us)");
    for (const int32 entries : {1000, 10000}) {
        const size_t mark = arrivals.Size();
        SetPlaylist(dir, entries);
        // Let the size watch (every 4.1 s) see the new size first, so it
        // does not rebuild in the middle of a sample.
        const auto [watched, watchIndex] = arrivals.WaitFor(mark, Arrivals::kCountKind, 1);
        const auto [rebuilt, rebuiltIndex] = arrivals.WaitFor(watchIndex, Arrivals::kOtherKind, size_t(entries));
        if (watched < 0 || rebuilt < 0 || arrivals.WaitFor(rebuiltIndex, Arrivals::kPulseKind, 1).first < 0) {
            std::fprintf(stderr, "frontend_key_bench: the size watch never rebuilt the playlist\n");
            return 1;
        }
        const double trip = OtherProcessRoundTrip(dir, 2000);
        const double threadTrip = InProcessRoundTrip(2000);
        if (trip <= 0) {
            std::fprintf(stderr, "frontend_key_bench: the round-trip client failed\n");
            return 1;
        }
        const std::vector<double> keys = KeyLatencies(arrivals, entries, entries >= 10000 ? 7 : 21);
        if (keys.empty()) {
            std::fprintf(stderr, "frontend_key_bench: the front end stopped answering\n");
            return 1;
        }
        const double key = Median(keys);
        const double trips = double(entries + 1) * trip;
        std::printf("%8d %10.2f %18.1f %17.1f %17.2f %7.2f %17.2f\n", entries, key / 1000, trip, threadTrip,
            trips / 1000, key / trips, (key - trips) / double(entries));
    }
    frontEnd.Stop(SIGTERM);
    return 0;
}

}  // namespace

int main()
{
    testsupport::ScopedRuntimeDir runtime;
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("table"), "count 0\ncurrent Bench\n");
    Arrivals arrivals;
    fakeplayer::FakePlayer player(dir.File("table"), "");
    player.SetObserver([&](const std::string& line) { arrivals.Add(line); });

    int status = 0;
    std::thread driver([&] {
        status = Drive(arrivals, dir);
        player.PostMessage(B_QUIT_REQUESTED);
    });
    player.Run();
    driver.join();
    return status;
}
