/*
 * Drives both programs from a single loop until the time is up or something fails. Run starts the
 * player, then the front end, and on each turn does whichever jobs are due: a random key, a
 * snapshot probe, the minute's sample, a player restart. Trouble is recorded in fFailure, which
 * ends the loop and decides the exit code. Finish then has JudgeMemory look at the resident sizes
 * gathered each minute, prints the summary, stops the front end if all went well and copies the
 * logs if not.
 */
#include "SoakRun.h"

#include "MemoryTrend.h"
#include "ProcessStats.h"

#include <Message.h>
#include <Messenger.h>
#include <QuorvantProtocol.h>
#include <TestSupport.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

namespace soak {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using namespace std::chrono_literals;
using testsupport::ChildProcess;

// SigCgt is a hexadecimal mask of the signals that have a handler, with signal n at bit n - 1: a
// signal numbered 10 shows as 0x200. For a process that is gone the field is not found and the
// answer is false.
bool CatchesSignal(pid_t pid, int signal)
{
    const std::string status = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigCgt:");
    return at != std::string::npos
        && ((std::stoull(status.substr(at + 7), nullptr, 16) >> (signal - 1)) & 1);
}

bool HasSocket(const std::string& dir, const std::string& part)
{
    // With the error argument a directory that cannot be opened gives an empty walk instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().filename().string().find(part) != std::string::npos)
            return true;
    }
    return false;
}

Clock::duration Period(double seconds)
{
    // Fractions of a second survive down to the clock's tick: 20 keys a second, 1 / 20, becomes 50
    // ms.
    return std::chrono::duration_cast<Clock::duration>(Seconds(seconds));
}

class Soak {
public:
    explicit Soak(const SoakSettings& settings) : fSettings(settings), fRandom(settings.seed) {}

    int Run();

private:
    bool StartFrontEnd();
    bool StartPlayer();
    void RestartPlayer();
    void SendRandomKey();
    void StartProbe(Clock::time_point now);
    void CheckProbe(Clock::time_point now);
    void SampleMinute(int minute, Clock::time_point now);
    int Finish();

    SoakSettings fSettings;
    // One seed gives one sequence of draws, so a key order can be repeated.
    std::mt19937 fRandom;
    // Members are destroyed in reverse order, so the child processes go before the directories
    // declared here.
    testsupport::TempDir fWork;
    testsupport::ScopedRuntimeDir fRuntime;
    ChildProcess fPlayer;
    ChildProcess fFrontEnd;
    // Empty as long as the run is good; otherwise the reason printed at the end.
    std::string fFailure;

    uint64_t fKeysSent = 0;
    uint64_t fKeysRefused = 0;
    int fPlayerStarts = 0;
    // Set while a snapshot request is unanswered, so that there is one request at a time.
    std::optional<Clock::time_point> fProbeStarted;
    std::vector<double> fProbeSeconds;
    std::vector<int64_t> fResidentKiB;
    std::optional<ProcessSample> fLastSample;
    Clock::time_point fLastSampleTime;
    Clock::time_point fStart;
    int fMinute = 0;
};

bool Soak::StartFrontEnd()
{
    testsupport::SpawnOptions options;
    options.env = { { "QUORVANT_DISPLAY", "headless" },
        { "QUORVANT_SCREEN",
            std::to_string(fSettings.screenWidth) + "x" + std::to_string(fSettings.screenHeight) },
        { "QUORVANT_SNAPSHOT", fWork.File("screen.png") } };
    options.stdoutPath = options.stderrPath = fWork.File("frontend.log");
    fFrontEnd = ChildProcess({ testsupport::BinaryPath("quorvant") }, options);
    // SIGUSR1 kills a process that has no handler for it, so no probe may be sent before the
    // handler is in place. The wait also ends when the front end exits early, which the last test
    // turns into false.
    return testsupport::WaitUntil(
               [&] { return !fFrontEnd.Running() || CatchesSignal(fFrontEnd.Pid(), SIGUSR1); }, 10s)
        && fFrontEnd.Running();
}

bool Soak::StartPlayer()
{
    testsupport::SpawnOptions options;
    options.stdoutPath = options.stderrPath = fWork.File("player.log");
    fPlayer = ChildProcess(
        { testsupport::BinaryPath("quorvant-player"), "--demo", "--advance-every", "5" }, options);
    // Counted before the wait, so a start that fails is included. RestartPlayer takes its choice
    // of signal from whether this number is odd.
    fPlayerStarts++;
    return testsupport::WaitUntil(
               [&] { return !fPlayer.Running() || HasSocket(fRuntime.Path(), "Wavrix"); }, 10s)
        && fPlayer.Running();
}

// Half the restarts kill the player outright, as a crash would; the others
// stop it politely. It stays away for a moment so keys meet its absence.
void Soak::RestartPlayer()
{
    // Must come before Stop: afterwards a player that had crashed could not be told from one
    // stopped on purpose.
    if (!fPlayer.Running()) {
        fFailure = "the player died by itself";
        return;
    }
    // The first restart finds one start, an odd number, and kills; the second finds two and sends
    // SIGTERM.
    fPlayer.Stop(fPlayerStarts % 2 ? SIGKILL : SIGTERM, 3000ms);
    std::this_thread::sleep_for(1s);
    if (!StartPlayer())
        fFailure = "the player did not come back";
}

// OK and Cancel less often than the arrows, so the window is mostly shown
// and the panels are entered and left often.
void Soak::SendRandomKey()
{
    // Repeats serve as weights: of nine slots each arrow has three, OK two and Cancel one.
    static constexpr uint32 kKeys[] = { quorvant::kKeyUp, quorvant::kKeyUp, quorvant::kKeyUp,
        quorvant::kKeyDown, quorvant::kKeyDown, quorvant::kKeyDown, quorvant::kKeyOk,
        quorvant::kKeyOk, quorvant::kKeyCancel };
    BMessage key(kKeys[std::uniform_int_distribution<size_t>(0, std::size(kKeys) - 1)(fRandom)]);
    const BMessenger frontEnd(quorvant::kFrontEndSignature);
    // Delivery may take up to 1,000,000 microseconds, one second. A refused key is only counted,
    // since hangs are judged by the probes.
    if (frontEnd.SendMessage(&key, static_cast<BHandler*>(nullptr), bigtime_t(1000000)) == B_OK)
        fKeysSent++;
    else
        fKeysRefused++;
}

// The snapshot is written on the window thread, so its answer time is the
// time that thread takes to come round to a new event.
void Soak::StartProbe(Clock::time_point now)
{
    // CheckProbe takes the mere presence of the file as the answer, so the previous picture must
    // be gone before the signal is sent.
    unlink(fWork.File("screen.png").c_str());
    fFrontEnd.Signal(SIGUSR1);
    fProbeStarted = now;
}

void Soak::CheckProbe(Clock::time_point now)
{
    if (!fProbeStarted)
        return;
    const double waited = Seconds(now - *fProbeStarted).count();
    // Looked at before the limit, so an answer that is there on this turn is recorded even if it
    // took longer than hangSeconds.
    if (access(fWork.File("screen.png").c_str(), F_OK) == 0) {
        fProbeSeconds.push_back(waited);
        fProbeStarted.reset();
    } else if (waited > fSettings.hangSeconds) {
        fFailure = "the front end did not answer a snapshot request within "
            + std::to_string(fSettings.hangSeconds) + " s";
    }
}

void Soak::SampleMinute(int minute, Clock::time_point now)
{
    const auto sample = SampleProcess(fFrontEnd.Pid());
    if (!sample) {
        fFailure = "the front end is gone";
        return;
    }
    double cpuPercent = 0;
    // CPU time used since the last sample over the wall time since then: 1.5 s within 60 s is 2.5
    // %. It may exceed 100 with several busy threads.
    if (fLastSample)
        cpuPercent = 100 * (sample->cpuSeconds - fLastSample->cpuSeconds)
            / Seconds(now - fLastSampleTime).count();
    fLastSample = sample;
    fLastSampleTime = now;
    fResidentKiB.push_back(sample->residentKiB);
    // The worst of the whole run so far, not of this minute.
    const double worstProbe
        = fProbeSeconds.empty() ? 0 : *std::max_element(fProbeSeconds.begin(), fProbeSeconds.end());
    printf("minute %3d: rss %7lld KiB  cpu %5.1f %%  keys %8llu  player starts %3d  slowest "
           "snapshot %6.1f ms\n",
        minute, static_cast<long long>(sample->residentKiB), cpuPercent,
        static_cast<unsigned long long>(fKeysSent), fPlayerStarts, worstProbe * 1000);
    fflush(stdout);
}

int Soak::Run()
{
    printf("soak: %.1f min, %.0f keys/s, player restarted every %.0f s, hang limit %.1f s, screen "
           "%dx%d, seed %u\n",
        fSettings.minutes, fSettings.keysPerSecond, fSettings.playerRestartSeconds,
        fSettings.hangSeconds, fSettings.screenWidth, fSettings.screenHeight, fSettings.seed);
    // Otherwise writing to a socket whose other end has gone would kill this process.
    signal(SIGPIPE, SIG_IGN);
    if (!StartPlayer() || !StartFrontEnd()) {
        fprintf(stderr, "soak: the programs did not start; logs in %s\n", fWork.Path().c_str());
        return 1;
    }
    fStart = Clock::now();
    fLastSampleTime = fStart;
    // Gives the first minute a base for its CPU share; its resident size does not enter the
    // series.
    fLastSample = SampleProcess(fFrontEnd.Pid());
    const auto end = fStart + Period(fSettings.minutes * 60);
    auto nextKey = fStart, nextProbe = fStart + 1s, nextMinute = fStart + 60s;
    auto nextRestart = fStart + Period(fSettings.playerRestartSeconds);
    while (fFailure.empty()) {
        const auto now = Clock::now();
        if (now >= end)
            break;
        if (!fFrontEnd.Running()) {
            fFailure = "the front end exited";
            break;
        }
        // Comes before the probe is started below, so an answer seen now lets the next request go
        // out on the same turn.
        CheckProbe(now);
        if (now >= nextKey) {
            SendRandomKey();
            // Counted from the schedule, not from now: after a pause such as a restart the overdue
            // keys follow one per turn until the rate is met again.
            nextKey += Period(1 / fSettings.keysPerSecond);
        }
        if (now >= nextProbe && !fProbeStarted) {
            StartProbe(now);
            nextProbe = now + 1s;
        }
        if (now >= nextMinute) {
            SampleMinute(++fMinute, now);
            nextMinute += 60s;
        }
        if (now >= nextRestart) {
            RestartPlayer();
            // The clock is read again because the restart itself took a second or more.
            nextRestart = Clock::now() + Period(fSettings.playerRestartSeconds);
        }
        // Sleeps until the next job is due but 5 ms at most, which bounds how late a finished
        // snapshot is noticed.
        std::this_thread::sleep_until(
            std::min({ nextKey, nextProbe, nextMinute, nextRestart, now + 5ms }));
    }
    return Finish();
}

// The loop tests for the end before it samples, so a 30 minute run leaves with 29 samples and the
// 30th is taken here. A remainder of 30 s or less is not sampled.
int Soak::Finish()
{
    // The last minute ends with the run.
    if (fFailure.empty() && Seconds(Clock::now() - fLastSampleTime).count() > 30)
        SampleMinute(++fMinute, Clock::now());
    // With the default warm-up of 3 it takes 9 samples to judge; a shorter run leaves growing
    // false and cannot fail on memory.
    const MemoryVerdict memory = JudgeMemory(fResidentKiB);
    if (fFailure.empty() && memory.growing)
        fFailure = "resident memory keeps growing";

    std::vector<double> probes = fProbeSeconds;
    std::sort(probes.begin(), probes.end());
    const auto at = [&](double q) {
        // The index is rounded down: for 100 probes the median is element 49 and p99 element 98,
        // counted from 0. Seconds become milliseconds.
        return probes.empty() ? 0.0 : probes[size_t(q * double(probes.size() - 1))] * 1000;
    };
    printf("\nsoak: %.1f min run, %llu keys sent (%llu refused), %d player starts\n",
        Seconds(Clock::now() - fStart).count() / 60, static_cast<unsigned long long>(fKeysSent),
        static_cast<unsigned long long>(fKeysRefused), fPlayerStarts);
    printf("soak: snapshot answer time over %zu probes: median %.1f ms, p99 %.1f ms, max %.1f ms\n",
        probes.size(), at(0.5), at(0.99), at(1.0));
    if (!fResidentKiB.empty()) {
        printf("soak: resident memory first %lld KiB, last %lld KiB, max %lld KiB; %s\n",
            static_cast<long long>(fResidentKiB.front()),
            static_cast<long long>(fResidentKiB.back()),
            static_cast<long long>(*std::max_element(fResidentKiB.begin(), fResidentKiB.end())),
            memory.reason.c_str());
    }
    // A bad exit code counts only if nothing failed earlier, so it does not hide the first reason.
    if (fFailure.empty() && fFrontEnd.Running()) {
        const int status = fFrontEnd.Stop(SIGTERM, 5000ms);
        if (ChildProcess::ExitCode(status) != 0)
            fFailure = "the front end did not stop cleanly (exit "
                + std::to_string(ChildProcess::ExitCode(status)) + ")";
    }
    if (!fFailure.empty()) {
        printf("soak: FAILED: %s (logs kept in %s-kept)\n%s", fFailure.c_str(),
            fWork.Path().c_str(), testsupport::ReadFile(fWork.File("frontend.log")).c_str());
        fflush(stdout);
        // Keep the logs for a look: the directory is left behind.
        std::error_code ignored;
        // An error in copying is dropped, so that it cannot replace the run's own result.
        fs::copy(fWork.Path(), fWork.Path() + "-kept", fs::copy_options::recursive, ignored);
        return 1;
    }
    printf("soak: passed\n");
    return 0;
}

}  // namespace

int RunSoak(const SoakSettings& settings)
{
    // The run must end by itself even if a wait inside it never returns.
    const testsupport::Watchdog watchdog(
        std::chrono::milliseconds(int64_t(settings.minutes * 60000) + 120000), "soak run");
    // Made after the watchdog and so destroyed before it, which keeps the teardown under the
    // deadline too: 32 minutes for a run of 30.
    Soak soak(settings);
    return soak.Run();
}

}  // namespace soak
