// The front end on the sdl backend under a real X server: what X shows on
// its screen follows the keys.
#include "FlowFixture.h"
#include "Servers.h"

#include <filesystem>

namespace e2e {
namespace {

class SdlFlowTest : public FlowTest {
protected:
    void SetUp() override
    {
        const std::string missing = MissingTools({ "Xvfb", "import" });
        if (!missing.empty())
            GTEST_SKIP() << "needs " << missing << " (Debian packages xvfb, imagemagick)";
        fX = std::make_unique<Xvfb>(1280, 720);
        WritePlaylist(kPlaylistTitles);
        StartPlayerOnPlaylist();
        fSystem.StartSdl(fX->Display(), 1280, 720);
    }

    std::unique_ptr<Xvfb> fX;
};

TEST_F(SdlFlowTest, WindowAppearsFollowsTheKeysAndHides)
{
    ExpectHidden();
    Send({ "ok" });
    ExpectPlaylistCurrent(kPlaylistTitles.size());
    ExpectTitle(kPlaylistTitles[0]);
    WaitForFirstSizeCheck();
    Send({ "ok", "down" });
    ExpectRowSelected(1, kPlaylistTitles.size());
    Send({ "cancel", "down", "ok", "down" });
    ExpectLabelSelected(kPlay);
    Send({ "cancel", "cancel" });
    ExpectHidden();
    Send({ "ok" });
    ExpectTransportCurrent(kPlaylistTitles.size());
}

// Losing the X server is the program's own one line, and the socket goes
// with it: a remote started later is told nobody serves, not left waiting.
// Shown, a present finds the connection gone; hidden, the event pump does.
void ExpectOneLineAndNoSocketOnceXGoes(QuorvantSystem& system, Xvfb& x)
{
    const size_t startLog = testsupport::ReadFile(system.WorkFile("frontend.log")).size();
    x.Kill();
    const std::optional<int> status = system.FrontEnd().Wait(5s);
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the X server went";
    EXPECT_EQ(testsupport::ChildProcess::ExitCode(*status), 1);
    const std::string lost
        = testsupport::ReadFile(system.WorkFile("frontend.log")).substr(startLog);
    EXPECT_EQ(lost.rfind("quorvant: lost the X display " + x.Display(), 0), 0u) << lost;
    EXPECT_EQ(lost.find('\n'), lost.size() - 1) << "one line: " << lost;
    for (const auto& entry : std::filesystem::directory_iterator(system.RuntimeDir()))
        EXPECT_EQ(entry.path().filename().string().find("orvel-quorvant"), std::string::npos)
            << "left behind: " << entry.path();
}

TEST_F(SdlFlowTest, XServerGoneWhileShownEndsWithOneLineAndNoSocket)
{
    Send({ "ok" });
    ExpectPlaylistCurrent(kPlaylistTitles.size());
    ExpectOneLineAndNoSocketOnceXGoes(fSystem, *fX);
}

TEST_F(SdlFlowTest, XServerGoneWhileHiddenEndsWithOneLineAndNoSocket)
{
    ExpectHidden();
    ExpectOneLineAndNoSocketOnceXGoes(fSystem, *fX);
}

}  // namespace
}  // namespace e2e
