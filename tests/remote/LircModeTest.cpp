// quorvant-remote lirc: against a real lircd (labelled "lirc"; skipped when
// lircd is not installed) and against the test itself playing lircd, which
// can cut the stream anywhere.
#include "MediaKeyCases.h"
#include "RemoteHarness.h"

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace remotetest;
using testsupport::ChildProcess;

namespace {

sockaddr_un AddressOf(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

bool CanConnect(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = AddressOf(path);
    const bool connected
        = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

std::string Tool(const std::string& name)
{
    for (const std::string dir : { "/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/" }) {
        if (access((dir + name).c_str(), X_OK) == 0)
            return dir + name;
    }
    return testsupport::HaveTool(name) ? name : "";
}

// A lircd of the test's own, on a socket in the test's directory, with
// simulated buttons allowed.
class Lircd {
public:
    Lircd(const testsupport::TempDir& dir, const std::string& socketPath) : fSocket(socketPath)
    {
        const std::string options = dir.File("lirc_options.conf");
        testsupport::WriteFile(options, "[lircd]\nnodaemon = True\n");
        fProcess = ChildProcess({ Tool("lircd"), "--nodaemon", "--options-file=" + options,
            "--driver=file", "--device=/dev/null", "--output=" + socketPath,
            "--pidfile=" + dir.File("lircd.pid"), "--logfile=" + dir.File("lircd.log"),
            "--loglevel=info", "--allow-simulate",
            std::string(REMOTE_FIXTURES_DIR) + "/test-remote.lircd.conf" });
        fReady = testsupport::WaitUntil([&] { return CanConnect(fSocket); }, 10000ms);
    }

    bool Ready() const { return fReady; }
    void Stop() { fProcess.Stop(SIGTERM); }

    // Has lircd send the line to its clients, as if the button was seen.
    bool Simulate(const std::string& line)
    {
        ChildProcess irsend({ Tool("irsend"), "-d", fSocket, "SIMULATE", line });
        const std::optional<int> status = irsend.Wait(10000ms);
        return status && ChildProcess::ExitCode(*status) == 0;
    }

private:
    std::string fSocket;
    ChildProcess fProcess;
    bool fReady = false;
};

std::string Line(const char* code, const char* repeat, const char* name)
{
    return std::string(code) + " " + repeat + " " + name + " myremote";
}

// Plays lircd: listens on a socket and writes whatever the test wants to
// the one client that connects.
class FakeLircd {
public:
    explicit FakeLircd(const std::string& path)
    {
        fListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = AddressOf(path);
        bind(fListener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(fListener, 4);
    }
    ~FakeLircd()
    {
        DropClient();
        close(fListener);
    }
    FakeLircd(const FakeLircd&) = delete;
    FakeLircd& operator=(const FakeLircd&) = delete;

    // Waits for the remote to connect.
    bool Accept()
    {
        pollfd ready { fListener, POLLIN, 0 };
        if (poll(&ready, 1, 10000) != 1)
            return false;
        fClient = accept(fListener, nullptr, nullptr);
        return fClient >= 0;
    }
    void Send(const std::string& bytes) const
    {
        ASSERT_EQ(send(fClient, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // True once the remote has read everything sent so far, so the next
    // send reaches it as a read of its own.
    bool WaitUntilRead() const
    {
        return testsupport::WaitUntil(
            [&] {
                int unread = -1;
                return ioctl(fClient, SIOCOUTQ, &unread) == 0 && unread == 0;
            },
            10000ms, 1ms);
    }
    void DropClient()
    {
        if (fClient >= 0)
            close(fClient);
        fClient = -1;
    }

private:
    int fListener = -1;
    int fClient = -1;
};

}  // namespace

using RemoteLirc = RemoteProcessTest;
using RemoteLircStream = RemoteProcessTest;

TEST_F(RemoteLirc, MapsButtonsAndDropsTheRepeatsThatMustNotCount)
{
    if (Tool("lircd").empty() || Tool("irsend").empty())
        GTEST_SKIP() << "lircd and irsend (Debian package lirc) are not installed";
    ASSERT_TRUE(StartReceiver());
    const std::string socketPath = fDir.File("lircd.sock");
    Lircd lircd(fDir, socketPath);
    ASSERT_TRUE(lircd.Ready());
    RemoteProcess remote({ "lirc", "--socket", socketPath }, fDir);
    ASSERT_TRUE(remote.WaitForErr("reading buttons from lircd")) << remote.Err();

    const std::string sent[] = {
        Line("0000000000000001", "00", "KEY_UP"),
        Line("0000000000000001", "01", "KEY_UP"),  // the first repeat: skipped
        Line("0000000000000003", "00", "KEY_OK"),
        Line("0000000000000003", "01", "KEY_OK"),  // OK acts once per press
        Line("0000000000000003", "02", "KEY_OK"),
        Line("0000000000000003", "0a", "KEY_OK"),
        Line("0000000000000009", "00", "KEY_LEFT"),  // not a key of ours
        Line("0000000000000005", "00", "KEY_SELECT"),
        Line("0000000000000004", "00", "KEY_ENTER"),
        Line("0000000000000006", "00", "KEY_BACK"),
        Line("0000000000000007", "00", "KEY_EXIT"),
        Line("0000000000000008", "00", "KEY_ESC"),
        Line("0000000000000008", "01", "KEY_ESC"),
        Line("0000000000000002", "00", "KEY_DOWN"),
        Line("0000000000000002", "01", "KEY_DOWN"),
    };
    for (const std::string& line : sent)
        ASSERT_TRUE(lircd.Simulate(line)) << line;
    // Later repeats of a held Up or Down do count, once enough time passed.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(lircd.Simulate(Line("0000000000000002", "02", "KEY_DOWN")));

    // Keys arrive in order, so a last OK shows that nothing else came.
    ASSERT_TRUE(lircd.Simulate(Line("0000000000000003", "00", "KEY_OK")));
    const std::vector<std::string> expected
        = { "up", "ok", "ok", "ok", "cancel", "cancel", "cancel", "down", "down", "ok" };
    EXPECT_EQ(Receiver().WaitForKeys(expected.size()), expected);
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
}

TEST_F(RemoteLirc, ReconnectsWhenLircdComesBack)
{
    if (Tool("lircd").empty() || Tool("irsend").empty())
        GTEST_SKIP() << "lircd and irsend (Debian package lirc) are not installed";
    ASSERT_TRUE(StartReceiver());
    const std::string socketPath = fDir.File("lircd.sock");

    // Started before lircd: it keeps trying.
    RemoteProcess remote({ "lirc", "--socket", socketPath }, fDir);
    ASSERT_TRUE(remote.WaitForErr("cannot reach lircd")) << remote.Err();
    {
        Lircd lircd(fDir, socketPath);
        ASSERT_TRUE(lircd.Ready());
        ASSERT_TRUE(remote.WaitForErr("reading buttons from lircd")) << remote.Err();
        ASSERT_TRUE(lircd.Simulate(Line("0000000000000003", "00", "KEY_OK")));
        EXPECT_EQ(Receiver().WaitForKeys(1), std::vector<std::string> { "ok" });
        lircd.Stop();
    }
    ASSERT_TRUE(remote.WaitForErr("lost lircd")) << remote.Err();
    // Several retries fail while it is away; the outage is still told once.
    std::this_thread::sleep_for(700ms);

    Lircd again(fDir, socketPath);
    ASSERT_TRUE(again.Ready());
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return CountOf(remote.Err(), "reading buttons from lircd") == 2; }, 10000ms))
        << remote.Err();
    ASSERT_TRUE(again.Simulate(Line("0000000000000002", "00", "KEY_DOWN")));
    EXPECT_EQ(Receiver().WaitForKeys(2), (std::vector<std::string> { "ok", "down" }));
    EXPECT_EQ(CountOf(remote.Err(), "lost lircd"), 1u) << remote.Err();
    EXPECT_EQ(CountOf(remote.Err(), "cannot reach lircd"), 1u) << remote.Err();
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
}

TEST_F(RemoteLircStream, ReadsLinesCutAnywhereAndSkipsWhatIsNotAButton)
{
    ASSERT_TRUE(StartReceiver());
    const std::string socketPath = fDir.File("fake.sock");
    FakeLircd lircd(socketPath);
    RemoteProcess remote({ "lirc", "--socket=" + socketPath }, fDir);
    ASSERT_TRUE(lircd.Accept()) << remote.Err();

    lircd.Send("0000000000000001 00 KEY_UP myr");
    ASSERT_TRUE(lircd.WaitUntilRead());
    lircd.Send("emote\n" + std::string(5000, 'x') + "\n" + "0000000000000003 00 KEY_OK myremote\n"
        + "BEGIN\nSIGHUP\nEND\n" + "0000000000000003 00 KEY_OK\n"
        + "zz00000000000003 00 KEY_OK myremote\n" + "0000000000000006 00 KEY_BACK myremote\n");
    // An unfinished line is lost with the connection, not joined to the next.
    lircd.Send("0000000000000002 00 KEY_DO");
    EXPECT_EQ(Receiver().WaitForKeys(3), (std::vector<std::string> { "up", "ok", "cancel" }));

    lircd.DropClient();
    ASSERT_TRUE(lircd.Accept()) << remote.Err();
    lircd.Send("WN myremote\n0000000000000002 00 KEY_DOWN myremote\n");
    EXPECT_EQ(Receiver().WaitForKeys(4),
        (std::vector<std::string> { "up", "ok", "cancel", "down" }));
    EXPECT_EQ(CountOf(remote.Err(), "lost lircd"), 1u) << remote.Err();
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
}

TEST_F(RemoteLircStream, RefusesAPathThatCannotBeLircdsSocket)
{
    const std::string file = fDir.File("lircd");
    testsupport::WriteFile(file, "0000000000000003 00 KEY_OK myremote\n");
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        { "/tmp/" + std::string(200, 's'), "cannot be a socket path" },
        { file, "cannot read buttons from " + file + ": it is a regular file" },
        { fDir.Path(), "cannot read buttons from " + fDir.Path() + ": it is a directory" },
    };
    for (const auto& c : cases) {
        const RemoteRun run = RunRemote({ "lirc", "--socket", c.path }, fDir);
        EXPECT_EQ(run.exitCode, 1) << c.path;
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
    }
}

// The media buttons from a real lircd go to the player, not the front end:
// MPD's own status shows each one, and the front end stand-in gets only the
// OK at the end.
TEST_F(RemoteLirc, MediaButtonsReachThePlayerAndNotTheFrontEnd)
{
    if (Tool("lircd").empty() || Tool("irsend").empty())
        GTEST_SKIP() << "lircd and irsend (Debian package lirc) are not installed";
    MediaPlayerRig player(fDir);
    if (!player.Unavailable().empty())
        GTEST_SKIP() << player.Unavailable();
    ASSERT_EQ(player.Problem(), "");
    ASSERT_TRUE(StartReceiver());
    const std::string socketPath = fDir.File("lircd.sock");
    Lircd lircd(fDir, socketPath);
    ASSERT_TRUE(lircd.Ready());
    RemoteProcess remote({ "lirc", "--socket", socketPath }, fDir);
    ASSERT_TRUE(remote.WaitForErr("reading buttons from lircd")) << remote.Err();

    for (const MediaStep& step : MediaSteps()) {
        ASSERT_TRUE(lircd.Simulate(Line("00000000000000a4", "00", step.button)));
        ASSERT_TRUE(player.WaitFor(step)) << remote.Err();
    }
    ASSERT_TRUE(lircd.Simulate(Line("0000000000000003", "00", "KEY_OK")));
    EXPECT_EQ(Receiver().WaitForKeys(1), std::vector<std::string> { "ok" });
    EXPECT_EQ(remote.Err().find("player"), std::string::npos) << remote.Err();
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
}

// lircd sends no release: a held Down runs on its own after its first
// second for as long as the repeats come, and stops within one and a half
// repeat gaps of the last one, leaving nothing to arrive later.
TEST_F(RemoteLirc, AHeldButtonStepsFasterAfterASecondAndStopsWithItsRepeats)
{
    if (Tool("lircd").empty() || Tool("irsend").empty())
        GTEST_SKIP() << "lircd and irsend (Debian package lirc) are not installed";
    ASSERT_TRUE(StartReceiver());
    const std::string socketPath = fDir.File("lircd.sock");
    Lircd lircd(fDir, socketPath);
    ASSERT_TRUE(lircd.Ready());
    RemoteProcess remote({ "lirc", "--socket", socketPath }, fDir);
    ASSERT_TRUE(remote.WaitForErr("reading buttons from lircd")) << remote.Err();

    // A repeat every 100 ms for 2.5 s, as an NEC remote sends them.
    const auto start = std::chrono::steady_clock::now();
    for (int repeat = 0; repeat <= 25; repeat++) {
        std::this_thread::sleep_until(start + repeat * 100ms);
        char count[8];
        snprintf(count, sizeof count, "%02x", repeat);
        ASSERT_TRUE(lircd.Simulate(Line("0000000000000002", count, "KEY_DOWN")));
    }
    std::this_thread::sleep_for(300ms);
    const size_t steps = Receiver().Keys().size();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(Receiver().Keys().size(), steps) << "steps went on after the repeats stopped";
    // About ten in the first second (the first repeat skipped), then about
    // 28 a second for a second and a half: well above the 25 that ten a
    // second would give.
    EXPECT_GT(steps, 35u) << steps;
    EXPECT_LT(steps, 70u) << steps;
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
}
