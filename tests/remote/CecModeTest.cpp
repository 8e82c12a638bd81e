// quorvant-remote cec where there is no CEC adapter: what it refuses and
// what it waits for. The adapter itself is tried in the guest stage.
#include "RemoteHarness.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

using namespace remotetest;

using RemoteCec = RemoteProcessTest;

TEST_F(RemoteCec, RefusesWhatIsNotACecDevice)
{
    const std::string file = fDir.File("cec0");
    // A regular file with a device's name, so the name alone must not be enough to be accepted.
    testsupport::WriteFile(file, std::string(64, '\0'));
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        { file, "not a CEC device" },
        { "/dev/null", "not a CEC device" },
        { fDir.Path(), "Is a directory" },
    };
    for (const auto& c : cases) {
        const RemoteRun run = RunRemote({ "cec", "--device", c.path }, fDir);
        EXPECT_EQ(run.exitCode, 1) << c.path;
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        // With a start position of 0, rfind can match only at the beginning, so this checks the
        // prefix.
        EXPECT_EQ(run.err.rfind("quorvant-remote: cannot ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.path), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

TEST_F(RemoteCec, WaitsForAnAdapterThatIsNotThere)
{
    ASSERT_TRUE(StartReceiver());
    // Nothing creates this path, so the remote stays in its wait until the signal.
    const std::string path = fDir.File("cec9");
    RemoteProcess remote({ "cec", "--device", path }, fDir);
    ASSERT_TRUE(remote.WaitForErr("cannot open " + path)) << remote.Err();
    // Looked for without a second wait, in whatever stderr holds once the first text has been
    // seen.
    EXPECT_NE(remote.Err().find("waiting for it"), std::string::npos) << remote.Err();
    // Exit code 0 shows that SIGTERM ends the wait as a normal stop, not as a failure.
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
}
