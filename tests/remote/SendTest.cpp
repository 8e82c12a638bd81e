// quorvant-remote send, against a stand-in front end.
#include "RemoteHarness.h"

#include <gtest/gtest.h>

using namespace remotetest;
using testsupport::ScopedRuntimeDir;
using testsupport::TempDir;
using testsupport::Watchdog;

TEST(RemoteSend, DeliversTheKeysInOrder)
{
    Watchdog watchdog(60s, "RemoteSend.DeliversTheKeysInOrder");
    ScopedRuntimeDir runtime;
    TempDir dir;
    KeyReceiver receiver(dir);
    ASSERT_TRUE(receiver.Ready());

    const RemoteRun run = RunRemote({"send", "up", "DOWN", "Ok", "cancel", "up", "up"}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> expected = {"up", "down", "ok", "cancel", "up", "up"};
    EXPECT_EQ(receiver.WaitForKeys(expected.size()), expected);

    // A second run reaches the same receiver after the first one's keys.
    EXPECT_EQ(RunRemote({"send", "ok"}, dir).exitCode, 0);
    std::vector<std::string> all = expected;
    all.push_back("ok");
    EXPECT_EQ(receiver.WaitForKeys(all.size()), all);
}

TEST(RemoteSend, SaysInOneLineThatTheFrontEndIsNotRunning)
{
    Watchdog watchdog(60s, "RemoteSend.SaysInOneLineThatTheFrontEndIsNotRunning");
    ScopedRuntimeDir runtime;
    TempDir dir;
    ASSERT_FALSE(FrontEndServed());

    const RemoteRun run = RunRemote({"send", "ok", "up"}, dir);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("not running"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");

    // A receiver that has gone away counts as not running too.
    {
        KeyReceiver receiver(dir);
        ASSERT_TRUE(receiver.Ready());
        receiver.Stop();
    }
    const RemoteRun afterStop = RunRemote({"send", "ok"}, dir);
    EXPECT_EQ(afterStop.exitCode, 1);
    EXPECT_EQ(Lines(afterStop.err).size(), 1u) << afterStop.err;
}

TEST(RemoteSend, RefusesABadKeyNameBeforeSendingAnything)
{
    Watchdog watchdog(60s, "RemoteSend.RefusesABadKeyNameBeforeSendingAnything");
    ScopedRuntimeDir runtime;
    TempDir dir;
    KeyReceiver receiver(dir);
    ASSERT_TRUE(receiver.Ready());

    const RemoteRun run = RunRemote({"send", "up", "sideways", "down"}, dir);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("'sideways'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("up, down, ok, cancel"), std::string::npos) << run.err;

    // Keys from one process arrive in order, so if the refused run had sent
    // its leading "up", it would come before this "ok".
    ASSERT_EQ(RunRemote({"send", "ok"}, dir).exitCode, 0);
    EXPECT_EQ(receiver.WaitForKeys(1), std::vector<std::string>{"ok"});
}

TEST(RemoteCommandLine, ExitCodesAndWhereUsageGoes)
{
    Watchdog watchdog(60s, "RemoteCommandLine.ExitCodesAndWhereUsageGoes");
    ScopedRuntimeDir runtime;
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        bool usageOnStdout;
        bool usageOnStderr;
    };
    const Case cases[] = {
        {{"--help"}, 0, true, false},
        {{}, 2, false, true},
        {{"send"}, 2, false, true},
        {{"dance"}, 2, false, true},
        {{"lirc", "--socket"}, 2, false, true},
        {{"evdev"}, 2, false, true},
        {{"tty", "now"}, 2, false, true},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE("quorvant-remote " + joined);
        const RemoteRun run = RunRemote(c.args, dir);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out.find("usage:") != std::string::npos, c.usageOnStdout) << run.out;
        EXPECT_EQ(run.err.find("usage:") != std::string::npos, c.usageOnStderr) << run.err;
    }
}
