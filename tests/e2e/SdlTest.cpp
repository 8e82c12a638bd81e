// The front end on the sdl backend under a real X server: what X shows on
// its screen follows the keys.
#include "FlowFixture.h"
#include "Servers.h"

#include "FullScreenChecks.h"

#include <filesystem>
#include <thread>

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

// The headless front end's picture after the remote sent keys, once the
// first size check has passed (as the window under test waits for it).
std::optional<Screenshot> HeadlessPictureAfter(const std::vector<std::string>& keys)
{
    QuorvantSystem headless;
    StartPlayerOnTitles(headless, kPlaylistTitles);
    headless.StartHeadless(1280, 720);
    std::this_thread::sleep_until(headless.FrontEndStarted() + 5500ms);
    EXPECT_EQ(headless.Send(keys), 0);
    // The last key's redraw is done once the remote's receipt is back and
    // the window has drawn; a fresh snapshot follows the queue.
    std::this_thread::sleep_for(300ms);
    return headless.Capture();
}

// The window's keyboard stands in for the remote while the window is shown:
// the arrow keys, Enter, Esc and Backspace give the pictures the remote's
// keys give, every other key does nothing, and a hidden window takes none.
TEST_F(SdlFlowTest, KeyboardActsAsTheRemoteWhileShown)
{
    testsupport::Watchdog watchdog(90s, "the keyboard under Xvfb");
    const std::optional<Screenshot> reference
        = HeadlessPictureAfter({ "ok", "ok", "down", "down" });
    ASSERT_TRUE(reference.has_value());
    WaitForFirstSizeCheck();
    Send({ "ok" });
    ExpectPlaylistCurrent(kPlaylistTitles.size());
    ASSERT_EQ(PressKeys(fX->Display(), "Quorvant", { "Return", "Down", "Down" }), 0);
    ExpectRowSelected(2, kPlaylistTitles.size());
    // Keys of no meaning here change nothing.
    ASSERT_EQ(PressKeys(fX->Display(), "Quorvant", { "Left", "space", "a", "Tab", "F1" }), 0);
    std::string differs = "no picture";
    testsupport::WaitUntil(
        [&] {
            const std::optional<Screenshot> shot = fSystem.Capture();
            differs = shot ? CoversTheScreenWith(*shot, *reference) : "no picture";
            return differs.empty();
        },
        5s, 100ms);
    EXPECT_EQ(differs, "") << "the picture of the remote's ok ok down down";
    ASSERT_EQ(PressKeys(fX->Display(), "Quorvant", { "Up", "Escape" }), 0);
    ExpectPlaylistCurrent(kPlaylistTitles.size());
    ASSERT_EQ(PressKeys(fX->Display(), "Quorvant", { "BackSpace" }), 0);
    ExpectHidden();
    // Hidden, the window has no keyboard: Enter does not bring it back.
    PressKeys(fX->Display(), "Quorvant", { "Return" });
    std::this_thread::sleep_for(500ms);
    ExpectHidden();
    Send({ "ok" });
    ExpectPlaylistCurrent(kPlaylistTitles.size());
}

}  // namespace
}  // namespace e2e
