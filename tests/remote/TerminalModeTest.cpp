// quorvant-remote tty, typed at through a pseudo-terminal.
#include "RemoteHarness.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

using namespace remotetest;
using testsupport::ChildProcess;

namespace {

// A pseudo-terminal whose slave end is the remote's standard input; the
// test types at the master end and reads the modes through its own slave
// descriptor.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        char name[256] = {};
        if (openpty(&fMaster, &fSlave, name, nullptr, nullptr) == 0)
            fSlaveName = name;
    }
    ~PseudoTerminal()
    {
        if (fMaster >= 0)
            close(fMaster);
        if (fSlave >= 0)
            close(fSlave);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return !fSlaveName.empty(); }
    const std::string& SlaveName() const { return fSlaveName; }

    termios Modes() const
    {
        termios modes {};
        tcgetattr(fSlave, &modes);
        return modes;
    }
    bool IsRaw() const { return (Modes().c_lflag & ICANON) == 0; }
    void Type(const std::string& bytes) const
    {
        ASSERT_EQ(write(fMaster, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // True once the remote has read everything typed so far.
    bool AllRead() const
    {
        int pending = -1;
        return ioctl(fSlave, FIONREAD, &pending) == 0 && pending == 0;
    }

private:
    int fMaster = -1;
    int fSlave = -1;
    std::string fSlaveName;
};

void ExpectSameModes(const termios& before, const termios& after)
{
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

}  // namespace

using RemoteTerminal = RemoteProcessTest;

TEST_F(RemoteTerminal, TypedKeysReachTheFrontEndAndQRestoresTheTerminal)
{
    ASSERT_TRUE(StartReceiver());
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.IsOpen());
    const termios before = terminal.Modes();
    ASSERT_NE(before.c_lflag & ICANON, 0u);

    RemoteProcess remote({ "tty" }, fDir, terminal.SlaveName());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return terminal.IsRaw(); }, 10000ms)) << remote.Err();
    EXPECT_EQ(terminal.Modes().c_lflag & ECHO, 0u);
    EXPECT_NE(terminal.Modes().c_oflag & OPOST, 0u);  // its messages still print right

    terminal.Type("\x1b[A\x1b[B\r\x7fkj\x08\x1bOB\n");
    const std::vector<std::string> typed
        = { "up", "down", "ok", "cancel", "up", "down", "cancel", "down", "ok" };
    EXPECT_EQ(Receiver().WaitForKeys(typed.size()), typed);

    // A lone Escape is a Cancel once nothing follows it.
    terminal.Type("\x1b");
    std::vector<std::string> withEscape = typed;
    withEscape.push_back("cancel");
    EXPECT_EQ(Receiver().WaitForKeys(withEscape.size()), withEscape);

    terminal.Type("q");
    const std::optional<int> status = remote.Process().Wait(10000ms);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ChildProcess::ExitCode(*status), 0);
    ExpectSameModes(before, terminal.Modes());
    EXPECT_EQ(Receiver().Keys(), withEscape);  // q itself sends nothing
}

TEST_F(RemoteTerminal, RestoresTheTerminalWhenStoppedBySignal)
{
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(strsignal(signal));
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.IsOpen());
        const termios before = terminal.Modes();
        RemoteProcess remote({ "tty" }, fDir, terminal.SlaveName());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return terminal.IsRaw(); }, 10000ms))
            << remote.Err();
        // Half an arrow sequence is waiting when the signal comes.
        terminal.Type("\x1b[");
        EXPECT_EQ(remote.StopWith(signal), 0);
        ExpectSameModes(before, terminal.Modes());
    }
}

TEST_F(RemoteTerminal, FollowsTheFrontEndAsItComesAndGoes)
{
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.IsOpen());
    RemoteProcess remote({ "tty" }, fDir, terminal.SlaveName());
    ASSERT_TRUE(remote.WaitForErr("not running"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return terminal.IsRaw(); }, 10000ms));

    // Keys typed while nobody listens are dropped, without a second notice.
    terminal.Type("kk");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return terminal.AllRead(); }, 10000ms));
    {
        KeyReceiver receiver(fDir);
        ASSERT_TRUE(receiver.Ready());
        terminal.Type("j\r");
        ASSERT_TRUE(remote.WaitForErr("sending keys again")) << remote.Err();
        // Normally both k's went while nobody listened; a remote slowed down
        // between reading them and sending may have sent them after the
        // receiver came up. Either way each k is dropped or delivered, and
        // the count says which.
        const std::string err = remote.Err();
        const size_t count = err.find("(", err.find("sending keys again"));
        ASSERT_NE(count, std::string::npos) << err;
        const int dropped = std::stoi(err.substr(count + 1));
        std::vector<std::string> expected(size_t(2 - dropped), "up");
        expected.insert(expected.end(), { "down", "ok" });
        EXPECT_EQ(receiver.WaitForKeys(expected.size()), expected);
        EXPECT_EQ(CountOf(err, "not running"), 1u) << err;
        receiver.Stop();
    }

    // The front end went away and came back: the remote follows it.
    terminal.Type("k");
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return CountOf(remote.Err(), "not running") == 2; }, 10000ms))
        << remote.Err();
    KeyReceiver restarted(fDir);
    ASSERT_TRUE(restarted.Ready());
    terminal.Type("\x1b[A");
    EXPECT_EQ(restarted.WaitForKeys(1), std::vector<std::string> { "up" });
    EXPECT_TRUE(remote.WaitForErr("sending keys again (1 key dropped)")) << remote.Err();
    EXPECT_EQ(CountOf(remote.Err(), "sending keys again"), 2u) << remote.Err();

    terminal.Type("q");
    const std::optional<int> status = remote.Process().Wait(10000ms);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(ChildProcess::ExitCode(*status), 0);
}

TEST_F(RemoteTerminal, RefusesAStandardInputThatIsNotATerminal)
{
    const RemoteRun run = RunRemote({ "tty" }, fDir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("not"), std::string::npos) << run.err;
}
