// The front end on the sdl backend's x11 driver under a window manager
// (openbox) with a dock along the top and another client's window: the
// borderless window at the screen's bounds covers both, hiding gives them
// back, and showing again raises it above a window opened meanwhile.
#include "FlowFixture.h"
#include "FullScreenChecks.h"
#include "Servers.h"

#include <gtest/gtest.h>

namespace e2e {
namespace {

using testsupport::ChildProcess;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr Colour kDockGrey { 0x30, 0x30, 0x30 };

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string missing = MissingTools({ "Xvfb", "import", "openbox", "xlogo", "xprop" });
        if (!missing.empty())
            GTEST_SKIP() << "needs " << missing
                         << " (Debian packages xvfb, imagemagick, openbox, x11-apps, x11-utils)";
    }

    ChildProcess StartClient(const std::vector<std::string>& argv, const std::string& log)
    {
        testsupport::SpawnOptions options;
        options.env = { { "DISPLAY", fX->Display() } };
        options.stdoutPath = fSystem.WorkFile(log);
        options.stderrPath = fSystem.WorkFile(log);
        return ChildProcess(argv, options);
    }

    // openbox adopts the windows already there when it starts (one mapped
    // while it starts up was seen to stay unmapped), and has taken the dock
    // in once the desktop's work area leaves out the dock's strip.
    void StartWindowManager()
    {
        fWindowManager = StartClient({ "openbox", "--sm-disable" }, "openbox.log");
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                ChildProcess xprop
                    = StartClient({ "xprop", "-root", "_NET_WORKAREA" }, "xprop.log");
                const auto status = xprop.Wait(5s);
                const std::string workArea = testsupport::ReadFile(fSystem.WorkFile("xprop.log"));
                return status && workArea.find("= 0, 32, ") != std::string::npos;
            },
            10s, 50ms))
            << testsupport::ReadFile(fSystem.WorkFile("openbox.log"));
    }

    void ExpectScreen(const std::string& what,
        const std::function<std::string(const Screenshot&)>& mismatch)
    {
        std::string seen = "no picture could be taken";
        std::optional<Screenshot> last;
        const bool held = testsupport::WaitUntil(
            [&] {
                last = fSystem.Capture();
                if (last)
                    seen = mismatch(*last);
                return last && seen.empty();
            },
            10s, 50ms);
        if (held)
            return;
        const std::string kept
            = ArtifactPath("WindowManagerTest-" + std::to_string(++fKept) + ".png");
        if (last)
            last->Save(kept);
        ADD_FAILURE() << "waited for: " << what << "\nseen: " << seen << "\npicture: " << kept
                      << "\n"
                      << fSystem.Logs();
    }

    void CoversTheDockAndComesBackOnTop(bool windowManagerFirst);

    QuorvantSystem fSystem;
    std::unique_ptr<Xvfb> fX;
    ChildProcess fWindowManager;
    int fKept = 0;
};

// The window manager starts before the front end, or after it (a session
// whose units start together).
void WindowManagerTest::CoversTheDockAndComesBackOnTop(bool windowManagerFirst)
{
    testsupport::Watchdog watchdog(120s, "the front end under openbox");
    const HeadlessPictures reference = HeadlessPicturesOfTheKeys(kPlaylistTitles, kWidth, kHeight);
    ASSERT_TRUE(reference.first && reference.again);
    fX = std::make_unique<Xvfb>(kWidth, kHeight);
    ChildProcess dock = StartClient({ testsupport::BinaryPath("e2e-x11-dock") }, "dock.log");
    ChildProcess logo = StartClient({ "xlogo", "-geometry", "300x300+100+200" }, "xlogo.log");
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            return testsupport::ReadFile(fSystem.WorkFile("dock.log")).find("mapped")
                != std::string::npos;
        },
        10s));
    StartPlayerOnTitles(fSystem, kPlaylistTitles);
    if (windowManagerFirst)
        StartWindowManager();
    fSystem.StartSdl(fX->Display(), kWidth, kHeight);
    const auto dockShown = [](const Screenshot& shot) -> std::string {
        const int grey = shot.Count({ 0, 0, kWidth - 1, 31 }, kDockGrey, 0);
        return grey > kWidth * 30 ? "" : "only " + std::to_string(grey) + " pixels of the dock";
    };
    ExpectScreen("the dock along the top", dockShown);
    if (!windowManagerFirst)
        StartWindowManager();

    ASSERT_EQ(fSystem.Send({ "ok" }), 0);
    ExpectScreen("the front end over the dock and the other window",
        [&](const Screenshot& shot) { return CoversTheScreenWith(shot, *reference.first); });
    ASSERT_EQ(fSystem.Send({ "cancel" }), 0);
    ExpectScreen("the dock back", dockShown);

    ChildProcess later
        = StartClient({ "xlogo", "-geometry", "300x300+700+300" }, "xlogo-later.log");
    ExpectScreen("the window opened meanwhile", [](const Screenshot& shot) -> std::string {
        return shot.Count({ 700, 300, 999, 599 }, kBackground, 0) == 0 ? "" : "not there yet";
    });
    ASSERT_EQ(fSystem.Send({ "ok" }), 0);
    ExpectScreen("the front end back above everything",
        [&](const Screenshot& shot) { return CoversTheScreenWith(shot, *reference.again); });
    EXPECT_TRUE(dock.Running());
    EXPECT_TRUE(later.Running());
}

TEST_F(WindowManagerTest, WindowCoversTheDockAndComesBackOnTop)
{
    CoversTheDockAndComesBackOnTop(true);
}

TEST_F(WindowManagerTest, WindowManagerStartedLaterLeavesTheWindowBorderless)
{
    CoversTheDockAndComesBackOnTop(false);
}

}  // namespace
}  // namespace e2e
