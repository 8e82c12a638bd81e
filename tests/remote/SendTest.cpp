// quorvant-remote send, against a stand-in front end.
#include "MediaKeyCases.h"
#include "RemoteHarness.h"

#include <QuorvantProtocol.h>
#include <QuorvantVersion.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <signal.h>

using namespace remotetest;

using RemoteSend = RemoteProcessTest;
using RemoteCommandLine = RemoteProcessTest;

TEST_F(RemoteSend, DeliversTheKeysInOrder)
{
    ASSERT_TRUE(StartReceiver());
    const RemoteRun run = RunRemote({ "send", "up", "DOWN", "Ok", "cancel", "up", "up" }, fDir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> expected = { "up", "down", "ok", "cancel", "up", "up" };
    EXPECT_EQ(Receiver().WaitForKeys(expected.size()), expected);

    // A second run reaches the same receiver after the first one's keys.
    EXPECT_EQ(RunRemote({ "send", "ok" }, fDir).exitCode, 0);
    std::vector<std::string> all = expected;
    all.push_back("ok");
    EXPECT_EQ(Receiver().WaitForKeys(all.size()), all);
}

TEST_F(RemoteSend, SaysInOneLineThatTheFrontEndIsNotRunning)
{
    ASSERT_FALSE(FrontEndServed());
    const RemoteRun run = RunRemote({ "send", "ok", "up" }, fDir);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("not running"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");

    // A receiver that has gone away counts as not running too.
    ASSERT_TRUE(StartReceiver());
    Receiver().Stop();
    const RemoteRun afterStop = RunRemote({ "send", "ok" }, fDir);
    EXPECT_EQ(afterStop.exitCode, 1);
    EXPECT_EQ(Lines(afterStop.err).size(), 1u) << afterStop.err;
}

// A key written to the front end's socket is not yet a key taken: one that
// is closed unread, or a front end that is stopped, must fail the run.
TEST_F(RemoteSend, FailsWhenTheFrontEndDoesNotTakeTheKey)
{
    {
        KeyReceiver shedding(fDir, KeyReceiver::Kind::TakesNothing);
        ASSERT_TRUE(shedding.Ready());
        const RemoteRun run = RunRemote({ "send", "ok" }, fDir);
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find("did not take 'ok'"), std::string::npos) << run.err;
    }

    ASSERT_TRUE(StartReceiver());
    Receiver().Process().Signal(SIGSTOP);
    const RemoteRun stuck = RunRemote({ "send", "up", "down" }, fDir);
    Receiver().Process().Signal(SIGCONT);
    EXPECT_EQ(stuck.exitCode, 1);
    ASSERT_EQ(Lines(stuck.err).size(), 1u) << stuck.err;
    EXPECT_NE(stuck.err.find("did not take 'up' within"), std::string::npos) << stuck.err;
    // Once it runs again it answers as before.
    EXPECT_EQ(RunRemote({ "send", "ok" }, fDir).exitCode, 0);
}

// Player commands go to the player's own signature: the front end sees
// none of them, and the player's volume shows they all arrived, in order.
TEST_F(RemoteSend, SendsPlayerCommandsStraightToThePlayer)
{
    ASSERT_TRUE(StartReceiver());
    PlayerProcess player(fDir);
    ASSERT_TRUE(player.Ready()) << player.Err();
    const RemoteRun run
        = RunRemote({ "send", "volume", "40", "volume-up", "volume-up", "TOGGLE", "next", "prev",
                        "previous", "stop", "play", "pause", "mute", "mute", "volume-down" },
            fDir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(PlayerVolumeAfter(quorvant::kVolumeDown), 40);

    // Keys from one process arrive in order: had any command gone to the
    // front end, it would be recorded before this key.
    EXPECT_EQ(RunRemote({ "send", "ok" }, fDir).exitCode, 0);
    EXPECT_EQ(Receiver().WaitForKeys(1), std::vector<std::string> { "ok" });
}

// Not running, or stopped: either way one line, exit 1, well within 2 s,
// and the front end's keys before the command still went.
TEST_F(RemoteSend, SaysInOneLineWhenThePlayerDoesNotTakeACommand)
{
    ASSERT_TRUE(StartReceiver());
    std::optional<PlayerProcess> player;
    const struct {
        const char* name;
        bool playerStopped;  // running but stopped (SIGSTOP); else not running
        const char* says;
    } cases[] = {
        { "not running", false, "the player (application/x-vnd.Tamvik-Wavrix) is not running" },
        { "stopped", true, "the player did not take 'volume-up' (no answer in time" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.playerStopped) {
            player.emplace(fDir);
            ASSERT_TRUE(player->Ready()) << player->Err();
            player->Process().Signal(SIGSTOP);
        }
        const auto started = std::chrono::steady_clock::now();
        const RemoteRun run = RunRemote({ "send", "up", "volume-up", "down" }, fDir);
        const auto took = std::chrono::steady_clock::now() - started;
        if (player)
            player->Process().Signal(SIGCONT);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_LT(took, 2s);
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // Each run sent its "up" and stopped at the command.
    EXPECT_EQ(Receiver().WaitForKeys(2), (std::vector<std::string> { "up", "up" }));
}

// MPD with no mixer has no volume: each volume command is refused in one
// line, and the transport still works.
TEST_F(RemoteSend, SaysInOneLineThatAPlayerWithoutAVolumeCannotChangeIt)
{
    MediaPlayerRig player(fDir, "none");
    if (!player.Unavailable().empty())
        GTEST_SKIP() << player.Unavailable();
    ASSERT_EQ(player.Problem(), "");
    for (const char* command : { "volume-up", "volume-down", "mute" }) {
        SCOPED_TRACE(command);
        const RemoteRun run = RunRemote({ "send", command }, fDir);
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err,
            std::string("quorvant-remote: the player did not take '") + command
                + "' (it cannot do that)\n");
    }
    const RemoteRun set = RunRemote({ "send", "volume", "40" }, fDir);
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_EQ(set.err,
        "quorvant-remote: the player did not take 'volume 40' (it cannot do that)\n");
    const RemoteRun play = RunRemote({ "send", "play", "toggle" }, fDir);
    EXPECT_EQ(play.exitCode, 0) << play.err;
}

TEST_F(RemoteSend, RefusesABadKeyNameBeforeSendingAnything)
{
    ASSERT_TRUE(StartReceiver());
    const RemoteRun run = RunRemote({ "send", "up", "sideways", "down" }, fDir);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("'sideways'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("up, down, ok, cancel"), std::string::npos) << run.err;

    // Keys from one process arrive in order, so if the refused run had sent
    // its leading "up", it would come before this "ok".
    ASSERT_EQ(RunRemote({ "send", "ok" }, fDir).exitCode, 0);
    EXPECT_EQ(Receiver().WaitForKeys(1), std::vector<std::string> { "ok" });
}

TEST_F(RemoteCommandLine, ExitCodesAndWhereOutputGoes)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string onStdout;  // expected within stdout; empty: stdout stays empty
        bool lineOnStderr;     // one line that names the program and points to --help
    };
    const Case cases[] = {
        { { "--help" }, 0, "usage:", false },
        { { "evdev", "--help" }, 2, "", true },
        { { "--help", "extra" }, 2, "", true },
        { { "--bogus" }, 2, "", true },
        { { "--bo\ngus" }, 2, "", true },
        { { "--version" }, 0, std::string("quorvant-remote ") + quorvant::kVersion + "\n", false },
        { {}, 2, "", true },
        { { "send" }, 2, "", true },
        { { "dance" }, 2, "", true },
        { { "lirc", "--socket" }, 2, "", true },
        { { "send", "--grab", "ok" }, 2, "", true },
        { { "evdev" }, 2, "", true },
        { { "tty", "now" }, 2, "", true },
        { { "send", "volume" }, 2, "", true },
        { { "send", "volume", "101" }, 2, "", true },
        { { "send", "volume", "-1" }, 2, "", true },
        { { "send", "volume", "loud" }, 2, "", true },
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE("quorvant-remote " + joined);
        const RemoteRun run = RunRemote(c.args, fDir);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.onStdout.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_NE(run.out.find(c.onStdout), std::string::npos) << run.out;
        }
        EXPECT_EQ(run.err.find("usage:"), std::string::npos) << "only --help prints the help";
        if (c.lineOnStderr) {
            EXPECT_EQ(run.err.rfind("quorvant-remote: ", 0), 0u) << run.err;
            EXPECT_TRUE(run.err.ends_with(" (try --help)\n")) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        if (c.exitCode == 0) {
            EXPECT_EQ(run.err, "");
        }
    }
}
