// A remote that shows up as an input device, read through
// quorvant-remote evdev. There are no input devices here, so a FIFO stands
// in for one: the test writes the kernel's 24-byte input_event records into
// it, as a receiver's driver would.
#include "FlowFixture.h"

#include <fcntl.h>
#include <linux/input.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {
namespace {

using testsupport::ChildProcess;

class EvdevFlowTest : public FlowTest {
protected:
    void SetUp() override
    {
        fDevice = fSystem.WorkFile("remote-device");
        ASSERT_EQ(mkfifo(fDevice.c_str(), 0600), 0);
        StartWithPlaylist();
        fRemote = fSystem.StartRemote({ "evdev", fDevice, "--grab" });
        // Opening for writing succeeds once the remote holds the reading end.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                fWriter = open(fDevice.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fWriter >= 0 || !fRemote.Running();
            },
            10s));
        ASSERT_TRUE(fRemote.Running()) << fSystem.Logs();
    }

    void TearDown() override
    {
        if (fWriter >= 0)
            close(fWriter);
    }

    // A press and its release, each followed by a report, as one write.
    void Press(uint16_t code)
    {
        const input_event records[] = {
            { {}, EV_KEY, code, 1 },
            { {}, EV_SYN, SYN_REPORT, 0 },
            { {}, EV_KEY, code, 0 },
            { {}, EV_SYN, SYN_REPORT, 0 },
        };
        ASSERT_EQ(write(fWriter, records, sizeof records), ssize_t(sizeof records));
    }

    std::string fDevice;
    int fWriter = -1;
    ChildProcess fRemote;
};

TEST_F(EvdevFlowTest, ButtonsOfAnInputDeviceDriveTheFrontEnd)
{
    ExpectHidden();
    Press(KEY_OK);
    ExpectPlaylistCurrent(kPlaylistTitles.size());
    Press(KEY_DOWN);
    ExpectTransportCurrent(kPlaylistTitles.size());
    Press(KEY_SELECT);
    ExpectLabelSelected(kPrev);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    ExpectLabelSelected(kNext);
    Press(KEY_ENTER);
    ExpectTitle(kPlaylistTitles[1]);
    Press(KEY_BACK);
    ExpectTransportCurrent(kPlaylistTitles.size());
    Press(KEY_EXIT);
    ExpectHidden();
    EXPECT_EQ(ChildProcess::ExitCode(fRemote.Stop(SIGTERM, 3000ms)), 0) << fSystem.Logs();
}

}  // namespace
}  // namespace e2e
