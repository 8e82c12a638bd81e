// A window on the sdl backend under a real X server (Xvfb), checked by a
// screenshot of the whole screen.
#include <TestSupport.h>
#include <XServer.h>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>

#include <cairo.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Red, green and blue sit in bits 16 to 23, 8 to 15 and 0 to 7 of each 32-bit word. The stride is
// in bytes, so it is applied before the cast.
rgb_color PixelAt(cairo_surface_t* png, int x, int y)
{
    const auto* row = reinterpret_cast<const uint32*>(
        cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png));
    return make_color(uint8(row[x] >> 16), uint8(row[x] >> 8), uint8(row[x]));
}

struct Probe {
    int x;
    int y;
    rgb_color expected;
};

}  // namespace

TEST(Xvfb, SdlWindowShowsWhatWasDrawn)
{
    // A missing tool skips the test instead of failing it.
    if (!testsupport::HaveTool("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    if (!testsupport::HaveTool("import"))
        GTEST_SKIP() << "import is not installed (Debian package imagemagick)";
    // Leaves room above the waits below: 10 s to start, 15 s of screenshots and 5 s to stop.
    testsupport::Watchdog watchdog(60s, "window under Xvfb");
    testsupport::TempDir dir;
    testsupport::XServer server("1024x768x24");
    ASSERT_FALSE(server.Display().empty()) << server.Log();

    testsupport::SpawnOptions options;
    options.env = { { "DISPLAY", server.Display() }, { "QUORVANT_DISPLAY", "sdl" },
        { "SDL_VIDEODRIVER", "x11" } };
    // Keeps a Wayland session on the developer's desktop out of the child's environment.
    options.unsetEnv = { "WAYLAND_DISPLAY" };
    options.stdoutPath = dir.File("program.out");
    options.stderrPath = dir.File("program.err");
    testsupport::ChildProcess program({ WINDOW_PROGRAM, "show" }, options);
    // The whole output is compared, so the wait ends only once both lines are there, in this order
    // and with nothing else.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::ReadFile(dir.File("program.out")) == "active 1\nshown\n"; }, 10s))
        << testsupport::ReadFile(dir.File("program.err"));

    // (0, 0) and (1023, 767) are the screen's opposite corners. (299, 199) and (300, 199) lie on
    // either side of the red area's right edge; 399 and 410 lie on either side of the green area's
    // left edge.
    const Probe probes[] = {
        { 0, 0, make_color(60, 100, 130) },
        { 1023, 767, make_color(60, 100, 130) },
        { 100, 100, make_color(255, 0, 0) },
        { 299, 199, make_color(255, 0, 0) },
        { 300, 199, make_color(60, 100, 130) },
        { 410, 120, make_color(0, 255, 0) },
        { 399, 120, make_color(60, 100, 130) },
    };
    const std::string shot = dir.File("shot.png");
    // The first frame reaches the server shortly after the program says so.
    std::string mismatch = "no screenshot";
    testsupport::WaitUntil(
        [&] {
            // Removes the previous try's picture, so a failed import cannot pass off an old one as
            // new.
            unlink(shot.c_str());
            testsupport::SpawnOptions importOptions;
            importOptions.env = { { "DISPLAY", server.Display() } };
            testsupport::ChildProcess import({ "import", "-window", "root", shot }, importOptions);
            if (!import.Wait(10s))
                return false;
            cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
            if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(png);
                return false;
            }
            // Rebuilt for each picture, so the message names only the pixels wrong in the last one
            // read.
            mismatch.clear();
            for (const Probe& probe : probes) {
                const rgb_color seen = PixelAt(png, probe.x, probe.y);
                if (seen != probe.expected) {
                    mismatch += "(" + std::to_string(probe.x) + "," + std::to_string(probe.y)
                        + ") is " + std::to_string(seen.red) + "," + std::to_string(seen.green)
                        + "," + std::to_string(seen.blue) + "; ";
                }
            }
            cairo_surface_destroy(png);
            return mismatch.empty();
        },
        15s, 200ms);
    // The result of the wait is dropped because mismatch carries the verdict: still "no
    // screenshot" if no picture could be read, empty if all probes matched.
    EXPECT_EQ(mismatch, "") << testsupport::ReadFile(dir.File("program.err"));
    // The server's focus events after the window appeared change nothing.
    EXPECT_EQ(testsupport::ReadFile(dir.File("program.out")), "active 1\nshown\n");

    // SIGTERM has to lead to an orderly exit with code 0.
    const int status = program.Stop(SIGTERM, 5s);
    EXPECT_EQ(testsupport::ChildProcess::ExitCode(status), 0)
        << testsupport::ReadFile(dir.File("program.err"));
}
