// Buttons of an infrared remote, as a real lircd reports them, reach the
// front end through quorvant-remote lirc.
#include "FlowFixture.h"
#include "Servers.h"

#include <signal.h>

namespace e2e {
namespace {

using testsupport::ChildProcess;

class LircFlowTest : public FlowTest {
protected:
    void SetUp() override
    {
        const std::string missing = MissingTools({ "lircd", "irsend" });
        if (!missing.empty())
            GTEST_SKIP() << "needs " << missing << " (Debian package lirc)";
        fLircd = std::make_unique<Lircd>();
        StartWithPlaylist();
        fRemote = fSystem.StartRemote({ "lirc", "--socket", fLircd->Socket() });
        // The remote connects to lircd at start; a press before that is lost.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return !fRemote.Running() || fLircd->AcceptedClients() > 0; }, 10s));
        ASSERT_TRUE(fRemote.Running()) << fSystem.Logs();
    }

    std::unique_ptr<Lircd> fLircd;
    ChildProcess fRemote;
};

TEST_F(LircFlowTest, ButtonsDriveTheFrontEnd)
{
    ExpectHidden();
    fLircd->Press("KEY_OK");
    ExpectPlaylistCurrent(kPlaylistTitles.size());
    WaitForFirstSizeCheck();
    fLircd->Press("KEY_SELECT");
    ExpectRowSelected(0, kPlaylistTitles.size());
    fLircd->Press("KEY_DOWN");
    ExpectRowSelected(1, kPlaylistTitles.size());
    fLircd->Press("KEY_ENTER");
    ExpectTitle(kPlaylistTitles[1]);
    fLircd->Press("KEY_BACK");
    ExpectPlaylistCurrent(kPlaylistTitles.size());
    fLircd->Press("KEY_EXIT");
    ExpectHidden();
    EXPECT_EQ(ChildProcess::ExitCode(fRemote.Stop(SIGTERM, 3000ms)), 0) << fSystem.Logs();
}

}  // namespace
}  // namespace e2e
