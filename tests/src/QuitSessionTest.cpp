// SIGTERM ends the front end within a second whatever the player does: here
// the player is stopped (SIGSTOP) before the first playlist build, during
// it, and while the window is shown, with a reply deadline long enough that
// the front end is caught waiting on the player.
#include "FrontEndSession.h"

#include <Messenger.h>
#include <ProcessProbes.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace frontendtest;
using namespace std::chrono_literals;

namespace {

size_t TitleRequests(const std::string& log)
{
    size_t count = 0;
    for (size_t at = log.find("PGET index:Entry:"); at != std::string::npos;
         at = log.find("PGET index:Entry:", at + 1))
        count++;
    return count;
}

// The fake player and the front end started by hand, so the player can be
// stopped before the front end exists.
class StuckPlayer : public ::testing::Test {
protected:
    void StartPlayer(const std::string& table)
    {
        testsupport::WriteFile(fDir.File("table"), table);
        testsupport::WriteFile(fDir.File("requests.log"), "");
        fPlayer = testsupport::ChildProcess({ testsupport::BinaryPath("quorvant-fake-player"),
            fDir.File("table"), fDir.File("requests.log") });
        ASSERT_TRUE(testsupport::WaitUntil(
            [] { return BMessenger(quorvant::kPlayerSignature).IsValid(); }, 10000ms));
    }

    void StartFrontEnd()
    {
        testsupport::SpawnOptions spawn;
        spawn.env = { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "640x480" },
            { "QUORVANT_PLAYER_TIMEOUT", "60" } };
        fFrontEnd = testsupport::ChildProcess({ testsupport::BinaryPath("quorvant") }, spawn);
        ASSERT_TRUE(fFrontEnd.Started());
    }

    std::string Log() const { return testsupport::ReadFile(fDir.File("requests.log")); }

    // SIGTERM once the front end is waiting; it must be gone within 1 s.
    void ExpectEndsOnSigterm()
    {
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return testsupport::AllThreadsAsleep(fFrontEnd.Pid()); }, 10000ms))
            << "the front end never settled into waiting";
        fFrontEnd.Signal(SIGTERM);
        const auto status = fFrontEnd.Wait(1000ms);
        ASSERT_TRUE(status.has_value()) << "still running 1 s after SIGTERM";
        EXPECT_EQ(testsupport::ChildProcess::ExitCode(*status), 0);
    }

    void TearDown() override
    {
        if (fPlayer.Started())
            fPlayer.Signal(SIGCONT);
    }

    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::TempDir fDir;
    testsupport::Watchdog fWatchdog { 60000ms, "front end with a stopped player" };
    testsupport::ChildProcess fPlayer;
    testsupport::ChildProcess fFrontEnd;
};

}  // namespace

TEST_F(StuckPlayer, SigtermEndsTheFrontEndBeforeTheFirstBuild)
{
    StartPlayer("count 3\ntitle 0 One\ntitle 1 Two\ntitle 2 Three\n");
    fPlayer.Signal(SIGSTOP);
    StartFrontEnd();
    ExpectEndsOnSigterm();
}

TEST_F(StuckPlayer, SigtermEndsTheFrontEndDuringTheFirstBuild)
{
    StartPlayer("count 20000\ngenerate 20000 Song\ndelay 1000\n");
    StartFrontEnd();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return TitleRequests(Log()) >= 20; }, 10000ms));
    fPlayer.Signal(SIGSTOP);
    ExpectEndsOnSigterm();
}

TEST_F(StuckPlayer, SigtermEndsTheFrontEndWithTheWindowShown)
{
    StartPlayer("count 3\ntitle 0 One\ntitle 1 Two\ntitle 2 Three\ncurrent Now\n");
    StartFrontEnd();
    // Shown, and its pulse asking for the title.
    const auto pulses = [&] {
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find(kCurrentTitleRequest); at != std::string::npos;
             at = log.find(kCurrentTitleRequest, at + 1))
            count++;
        return count;
    };
    ASSERT_TRUE(testsupport::WaitUntil([&] { return pulses() >= 1; }, 10000ms));
    BMessenger(quorvant::kFrontEndSignature).SendMessage(quorvant::kKeyOk);
    const size_t before = TitleRequests(Log());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return TitleRequests(Log()) >= before + 3; }, 10000ms))
        << "the window was not shown";
    fPlayer.Signal(SIGSTOP);
    // A key too, so the window thread also waits in its key handling.
    BMessenger(quorvant::kFrontEndSignature).SendMessage(quorvant::kKeyDown);
    ExpectEndsOnSigterm();
}
