// What a burst of frames that decode to much more than their size costs the
// front end while its window is stuck (the player stopped, so the window
// waits on its pulse's request): the window's queue is bounded by decoded
// memory as well as by count, and the memory goes back once it drains.
#include <Message.h>
#include <Messenger.h>
#include <ProcessProbes.h>
#include <QuorvantProtocol.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using testsupport::BinaryPath;
using testsupport::ChildProcess;
using testsupport::WaitUntil;

namespace {

constexpr int kFrames = 200;
// The most empty strings one frame can carry under the 1 MiB frame limit.
constexpr int kStringsPerFrame = 262133;
constexpr long kMiB = 1024;  // in the kB that /proc reports
// The queue holds at most 32 MiB of decoded messages; the rest is one
// frame being decoded and copied, and the allocator's slack.
constexpr long kPeakAboveBaseline = 64 * kMiB;
constexpr long kDrainedAboveBaseline = 8 * kMiB;

size_t CountLines(const std::string& path, const std::string& line)
{
    std::ifstream in(path);
    std::string read;
    size_t seen = 0;
    while (std::getline(in, read))
        seen += read == line;
    return seen;
}

BMessage AmplifyingMessage()
{
    BMessage message(FourCC("junk"));
    for (int i = 0; i < kStringsPerFrame; i++)
        message.AddString("s", "");
    return message;
}

}  // namespace

TEST(QueueMemory, AmplifyingFramesAgainstAStuckWindowStayBoundedAndAreGivenBack)
{
    if (!QUORVANT_OWN_ALLOCATOR)
        GTEST_SKIP() << "the sanitizer's allocator keeps freed memory resident";
    testsupport::Watchdog watchdog(180s, "QueueMemory");
    testsupport::ScopedRuntimeDir runtime;
    testsupport::TempDir dir;
    const std::string log = dir.File("requests.log");
    testsupport::WriteFile(dir.File("table"), "count 3\ngenerate 3 Song\ncurrent Now\n");
    ChildProcess player({ BinaryPath("quorvant-fake-player"), dir.File("table"), log });
    ASSERT_TRUE(
        WaitUntil([] { return BMessenger(quorvant::kPlayerSignature).IsValid(); }, 10000ms));
    testsupport::SpawnOptions spawn;
    // A deadline long enough that the window stays stuck for the burst.
    spawn.env = { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "1152x864" },
        { "QUORVANT_PLAYER_TIMEOUT", "60" } };
    ChildProcess frontEnd({ BinaryPath("quorvant") }, spawn);
    const std::string pulse = "PGET index:Entry:-2 direct:Playlist";
    ASSERT_TRUE(WaitUntil([&] { return CountLines(log, pulse) >= 3; }, 10000ms))
        << "the front end never pulsed";

    const long baseline = testsupport::ResidentKilobytes(frontEnd.Pid());
    player.Signal(SIGSTOP);
    std::this_thread::sleep_for(500ms);  // the next pulse's request now waits for good

    const BMessage junk = AmplifyingMessage();
    ASSERT_LE(junk.FlattenedSize(), (1 << 20) - 8) << "the frame must fit the limit";
    const BMessenger target(quorvant::kFrontEndSignature);
    long peak = baseline;
    for (int i = 0; i < kFrames; i++) {
        BMessage copy(junk);
        ASSERT_EQ(target.SendMessage(&copy, static_cast<BHandler*>(nullptr), 10000000), B_OK)
            << "frame " << i;
        peak = std::max(peak, testsupport::ResidentKilobytes(frontEnd.Pid()));
    }
    // The last frames may still be on their way through the front end.
    for (int i = 0; i < 50; i++) {
        std::this_thread::sleep_for(10ms);
        peak = std::max(peak, testsupport::ResidentKilobytes(frontEnd.Pid()));
    }
    EXPECT_LE(peak - baseline, kPeakAboveBaseline)
        << "baseline " << baseline << " kB, peak " << peak << " kB";

    player.Signal(SIGCONT);
    long drained = 0;
    const bool back = WaitUntil(
        [&] {
            drained = testsupport::ResidentKilobytes(frontEnd.Pid());
            return drained - baseline <= kDrainedAboveBaseline;
        },
        20000ms, 50ms);
    EXPECT_TRUE(back) << "baseline " << baseline << " kB, after the drain " << drained << " kB";
    std::printf("front end resident: baseline %ld kB, peak %ld kB, after the drain %ld kB\n",
        baseline, peak, drained);
    // And the window works again: its pulse is answered and asks once more.
    const size_t pulses = CountLines(log, pulse);
    EXPECT_TRUE(WaitUntil([&] { return CountLines(log, pulse) >= pulses + 2; }, 10000ms));
    EXPECT_EQ(ChildProcess::ExitCode(frontEnd.Stop(SIGTERM)), 0);
    player.Stop(SIGTERM);
}
