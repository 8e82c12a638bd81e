// The front end asked for the sdl backend where no display answers: SDL's
// offscreen and dummy drivers would run it with nothing on any screen, so
// start-up ends at once with one line instead, unless SDL_VIDEODRIVER asks
// for one of them by name.
#include "Servers.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

// A console with a DRM device may really show the window on KMS/DRM.
bool HaveDrmDevice()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("card"))
            return true;
    }
    return false;
}

TEST(DisplayStart, SdlWithNoDisplayExitsAtOnceWithOneLine)
{
    if (HaveDrmDevice())
        GTEST_SKIP() << "a DRM device is present, so SDL's KMS/DRM driver may open a display here";
    // SDL's own choice (where it fell back to its offscreen driver), and
    // Wayland asked for by name with no compositor to answer.
    const std::optional<std::string> drivers[] = { std::nullopt, "wayland" };
    for (const auto& driver : drivers) {
        SCOPED_TRACE("SDL_VIDEODRIVER " + driver.value_or("unset"));
        testsupport::Watchdog watchdog(20s, "the front end with no display");
        testsupport::ScopedRuntimeDir runtime;
        testsupport::TempDir dir;
        testsupport::SpawnOptions options;
        // An empty runtime directory: no Wayland socket of the machine's session.
        options.env = { { "QUORVANT_DISPLAY", "sdl" }, { "XDG_RUNTIME_DIR", dir.Path() } };
        options.unsetEnv = { "DISPLAY", "WAYLAND_DISPLAY" };
        if (driver)
            options.env["SDL_VIDEODRIVER"] = *driver;
        else
            options.unsetEnv.push_back("SDL_VIDEODRIVER");
        options.stdoutPath = dir.File("out");
        options.stderrPath = dir.File("err");
        ChildProcess frontEnd({ testsupport::BinaryPath("quorvant") }, options);
        const std::optional<int> status = frontEnd.Wait(1s);
        ASSERT_TRUE(status.has_value())
            << "still running after 1 s: " << testsupport::ReadFile(dir.File("err"));
        EXPECT_EQ(ChildProcess::ExitCode(*status), 1);
        const std::string err = testsupport::ReadFile(dir.File("err"));
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_EQ(err.rfind("quorvant: cannot open a display for sdl", 0), 0u) << err;
        EXPECT_EQ(testsupport::ReadFile(dir.File("out")), "");
    }
}

TEST(DisplayStart, SdlOffscreenDriverRunsWhenNamed)
{
    testsupport::Watchdog watchdog(20s, "the front end on SDL's offscreen driver");
    testsupport::ScopedRuntimeDir runtime;
    testsupport::TempDir dir;
    testsupport::SpawnOptions options;
    options.env = { { "QUORVANT_DISPLAY", "sdl" }, { "SDL_VIDEODRIVER", "offscreen" },
        { "XDG_RUNTIME_DIR", dir.Path() } };
    options.unsetEnv = { "DISPLAY", "WAYLAND_DISPLAY" };
    options.stdoutPath = dir.File("out");
    options.stderrPath = dir.File("err");
    ChildProcess frontEnd({ testsupport::BinaryPath("quorvant") }, options);
    // SDL's offscreen display is 1024x768.
    const std::string expected = "quorvant: display sdl (SDL driver offscreen), screen 1024x768\n";
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::ReadFile(dir.File("err")) == expected; }, 10s))
        << testsupport::ReadFile(dir.File("err"));
    EXPECT_TRUE(frontEnd.Running());
}

}  // namespace
}  // namespace e2e
