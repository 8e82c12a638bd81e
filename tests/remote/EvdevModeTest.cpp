// quorvant-remote evdev, fed input_event records through a FIFO (there is
// no input device to read on a build machine).
#include "MediaKeyCases.h"
#include "RemoteHarness.h"

#include <gtest/gtest.h>

#include <QuorvantProtocol.h>
#include <SupportDefs.h>
#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

using namespace remotetest;
using testsupport::ChildProcess;

namespace {

constexpr int kPress = 1;
constexpr int kRelease = 0;
constexpr int kAutorepeat = 2;

std::string Record(uint16 type, uint16 code, int32 value)
{
    input_event event {};
    event.type = type;
    event.code = code;
    event.value = value;
    return std::string(reinterpret_cast<const char*>(&event), sizeof event);
}

// A button event followed by the report that ends its frame, as a device
// sends them.
std::string Button(uint16 code, int32 value)
{
    return Record(EV_MSC, MSC_SCAN, code) + Record(EV_KEY, code, value)
        + Record(EV_SYN, SYN_REPORT, 0);
}

// The writing end of the FIFO, opened once the remote has it open for
// reading (before that, a non-blocking open fails with ENXIO).
class FifoWriter {
public:
    explicit FifoWriter(const std::string& path)
    {
        testsupport::WaitUntil(
            [&] {
                fFd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fFd >= 0;
            },
            10000ms);
    }
    ~FifoWriter() { Close(); }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    bool IsOpen() const { return fFd >= 0; }
    void Write(const std::string& bytes) const
    {
        ASSERT_EQ(write(fFd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // True once the reader has taken everything written so far, so the next
    // write reaches it as a read of its own.
    bool WaitUntilRead() const
    {
        return testsupport::WaitUntil(
            [&] {
                int pending = -1;
                return ioctl(fFd, FIONREAD, &pending) == 0 && pending == 0;
            },
            10000ms, 1ms);
    }
    void Close()
    {
        if (fFd >= 0)
            close(fFd);
        fFd = -1;
    }

private:
    int fFd = -1;
};

}  // namespace

using RemoteEvdev = RemoteProcessTest;

TEST_F(RemoteEvdev, TurnsButtonEventsIntoKeys)
{
    ASSERT_TRUE(StartReceiver());
    const std::string fifo = fDir.File("remote.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RemoteProcess remote({ "evdev", fifo, "--grab" }, fDir);
    FifoWriter writer(fifo);
    ASSERT_TRUE(writer.IsOpen()) << remote.Err();

    // Up pressed and released; Down pressed and held, its autorepeats
    // arriving all at once (all too soon to count), then one more after a
    // pause long enough to pass.
    std::string held = Button(KEY_UP, kPress) + Button(KEY_UP, kRelease) + Button(KEY_DOWN, kPress);
    for (int i = 0; i < 10; i++)
        held += Button(KEY_DOWN, kAutorepeat);
    writer.Write(held);
    EXPECT_EQ(Receiver().WaitForKeys(2), (std::vector<std::string> { "up", "down" }));
    std::this_thread::sleep_for(200ms);
    writer.Write(Button(KEY_DOWN, kAutorepeat) + Button(KEY_DOWN, kRelease));

    // OK-like buttons act on press only; Cancel-like ones too; others and
    // non-key events are ignored.
    writer.Write(Button(KEY_OK, kPress) + Button(KEY_OK, kAutorepeat) + Button(KEY_OK, kAutorepeat)
        + Button(KEY_OK, kRelease) + Button(KEY_SELECT, kPress) + Button(KEY_ENTER, kPress)
        + Button(KEY_ENTER, kAutorepeat) + Button(KEY_LEFT, kPress) + Record(EV_REL, 0, 5)
        + Button(KEY_BACK, kPress) + Button(KEY_ESC, kPress) + Button(KEY_ESC, kAutorepeat));

    // A record cut in two by the writer still counts once whole: the second
    // half is written only once the first has been read on its own.
    const std::string exitButton = Button(KEY_EXIT, kPress);
    writer.Write(exitButton.substr(0, 30));
    ASSERT_TRUE(writer.WaitUntilRead());
    writer.Write(exitButton.substr(30));

    // Keys arrive in order, so a last Up shows that nothing else came.
    writer.Write(Button(KEY_UP, kPress));
    const std::vector<std::string> expected
        = { "up", "down", "down", "ok", "ok", "ok", "cancel", "cancel", "cancel", "up" };
    EXPECT_EQ(Receiver().WaitForKeys(expected.size()), expected);
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
}

TEST_F(RemoteEvdev, OpensTheDeviceAgainWhenItComesBack)
{
    ASSERT_TRUE(StartReceiver());
    const std::string fifo = fDir.File("remote.fifo");

    // Not there at first: it waits for it.
    RemoteProcess remote({ "evdev", fifo }, fDir);
    ASSERT_TRUE(remote.WaitForErr("waiting for it")) << remote.Err();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        FifoWriter writer(fifo);
        ASSERT_TRUE(writer.IsOpen()) << remote.Err();
        writer.Write(Button(KEY_UP, kPress) + Record(EV_KEY, KEY_OK, kPress).substr(0, 7));
        EXPECT_EQ(Receiver().WaitForKeys(1), std::vector<std::string> { "up" });
    }

    // The writer went away, like an unplugged device; a new one is read.
    ASSERT_TRUE(remote.WaitForErr("lost " + fifo)) << remote.Err();
    ASSERT_TRUE(remote.WaitForErr("reading " + fifo + " again")) << remote.Err();
    {
        FifoWriter writer(fifo);
        ASSERT_TRUE(writer.IsOpen()) << remote.Err();
        // A half record left by the old writer must not spoil the new one's.
        writer.Write(Button(KEY_DOWN, kPress));
        EXPECT_EQ(Receiver().WaitForKeys(2), (std::vector<std::string> { "up", "down" }));
    }
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
}

// Only an input device or a FIFO of its records is read: anything else
// there is refused with one line at once, and never read (/dev/zero would
// otherwise keep a core busy for ever).
TEST_F(RemoteEvdev, RefusesWhatIsNotAnInputDevice)
{
    const std::string recording = fDir.File("recording.events");
    testsupport::WriteFile(recording, Button(KEY_DOWN, kPress) + Button(KEY_OK, kPress));
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        { recording, "not an input device" },
        { "/dev/null", "not an input device" },
        { "/dev/zero", "not an input device" },
        { fDir.Path(), "Is a directory" },
    };
    for (const auto& c : cases) {
        const RemoteRun run = RunRemote({ "evdev", c.path }, fDir);
        EXPECT_EQ(run.exitCode, 1) << c.path;
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("quorvant-remote: cannot read " + c.path + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

// A stopped front end takes no key: the remote says so once, keeps reading,
// still ends at once on SIGTERM, and follows the front end when it goes on.
TEST_F(RemoteEvdev, AStuckFrontEndCannotHoldTheLoop)
{
    ASSERT_TRUE(StartReceiver());
    const std::string fifo = fDir.File("remote.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RemoteProcess remote({ "evdev", fifo }, fDir);
    FifoWriter writer(fifo);
    ASSERT_TRUE(writer.IsOpen()) << remote.Err();
    writer.Write(Button(KEY_UP, kPress));
    ASSERT_EQ(Receiver().WaitForKeys(1), std::vector<std::string> { "up" });

    Receiver().Process().Signal(SIGSTOP);
    // Each press is read only once the one before has given up waiting.
    for (uint16 button : { KEY_DOWN, KEY_OK, KEY_DOWN }) {
        writer.Write(Button(button, kPress));
        ASSERT_TRUE(writer.WaitUntilRead()) << remote.Err();
    }
    ASSERT_TRUE(remote.WaitForErr("no answer in time")) << remote.Err();
    Receiver().Process().Signal(SIGCONT);

    // Until the front end has answered the key it is late with, the remote
    // sends nothing more; once it has, the next press goes through.
    bool again = false;
    for (int press = 0; press < 100 && !again; press++) {
        writer.Write(Button(KEY_BACK, kPress));
        ASSERT_TRUE(writer.WaitUntilRead()) << remote.Err();
        again = remote.WaitForErr("sending keys again", 100ms);
    }
    ASSERT_TRUE(again) << remote.Err();
    EXPECT_EQ(CountOf(remote.Err(), "cannot reach the front end"), 1u) << remote.Err();
    // The keys it gave up on may still arrive late; the new one comes last.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            const std::vector<std::string> keys = Receiver().Keys();
            return !keys.empty() && keys.back() == "cancel";
        },
        10000ms))
        << remote.Err();

    // And with the front end stopped again, SIGTERM still ends the remote.
    Receiver().Process().Signal(SIGSTOP);
    writer.Write(Button(KEY_UP, kPress));
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
    Receiver().Process().Signal(SIGCONT);
}

// The media buttons go to the player, not the front end: MPD's own status
// shows each one, and the front end stand-in gets only the OK at the end.
TEST_F(RemoteEvdev, MediaButtonsReachThePlayerAndNotTheFrontEnd)
{
    MediaPlayerRig player(fDir);
    if (!player.Unavailable().empty())
        GTEST_SKIP() << player.Unavailable();
    ASSERT_EQ(player.Problem(), "");
    ASSERT_TRUE(StartReceiver());
    const std::string fifo = fDir.File("remote.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RemoteProcess remote({ "evdev", fifo }, fDir);
    FifoWriter writer(fifo);
    ASSERT_TRUE(writer.IsOpen()) << remote.Err();

    for (const MediaStep& step : MediaSteps()) {
        writer.Write(Button(step.code, kPress) + Button(step.code, kRelease));
        ASSERT_TRUE(player.WaitFor(step)) << remote.Err();
    }
    writer.Write(Button(KEY_OK, kPress) + Button(KEY_OK, kRelease));
    EXPECT_EQ(Receiver().WaitForKeys(1), std::vector<std::string> { "ok" });
    EXPECT_EQ(remote.Err().find("player"), std::string::npos) << remote.Err();
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);
}

// A [bindings] section binds a key the built-in table leaves alone,
// rebinds one, unbinds one and sends a player command from another, for
// evdev only; a line that does not parse stops the remote before it
// starts, naming the file and the line.
TEST_F(RemoteEvdev, TheSettingsFileBindsRebindsAndUnbindsButtons)
{
    ASSERT_TRUE(StartReceiver());
    PlayerProcess player(fDir);
    ASSERT_TRUE(player.Ready()) << player.Err();
    const std::string config = fDir.File("quorvant.conf");
    testsupport::WriteFile(config,
        "# the living-room remote\n"
        "[bindings]\n"
        "evdev.KEY_F5 = ok\n"
        "evdev.KEY_UP = down\n"
        "evdev.KEY_ESC = none\n"
        "evdev.164 = volume 30\n"   // KEY_PLAYPAUSE, by its code
        "lirc.KEY_OK = cancel\n");  // another source's line changes nothing here
    const std::string fifo = fDir.File("remote.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RemoteProcess remote({ "evdev", fifo, "--config", config }, fDir);
    FifoWriter writer(fifo);
    ASSERT_TRUE(writer.IsOpen()) << remote.Err();

    for (uint16 code : { KEY_F5, KEY_UP, KEY_ESC, KEY_PLAYPAUSE, KEY_OK })
        writer.Write(Button(code, kPress) + Button(code, kRelease));
    EXPECT_EQ(Receiver().WaitForKeys(3), (std::vector<std::string> { "ok", "down", "ok" }));
    EXPECT_EQ(PlayerVolumeAfter(quorvant::kVolumeDown), 25);
    EXPECT_EQ(remote.StopWith(SIGTERM), 0);

    const struct {
        const char* text;
        const char* says;
    } bad[] = {
        { "[bindings]\nevdev.KEY_UP = sideways\n", ":2: expected up, down, ok, cancel" },
        { "[remote]\n\n[bindings]\nKEY_UP = up\n", ":4: expected a button as lirc.NAME" },
        { "[bindings]\nevdev.KEY_OK = ok\nevdev.KEY_NOPE = ok\n", ":3: expected a kernel key" },
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        testsupport::WriteFile(config, c.text);
        const RemoteRun run = RunRemote({ "evdev", fifo, "--config", config }, fDir);
        EXPECT_EQ(run.exitCode, 2);
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.err.rfind("quorvant-remote: " + config + c.says, 0), 0u) << run.err;
    }
}
