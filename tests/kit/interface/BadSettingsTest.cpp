// Bad display and font settings end start-up with one line and status 1.
#include <TestSupport.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Outcome {
    // A probe that outlives the wait keeps this value, which matches neither the 0 nor the 1 the
    // tests expect.
    int exitCode = -100;
    std::string out;
    std::string err;
};

// Sends the child's stdout and stderr to files and reads them back only after it has exited, so
// the strings are not cut short. A timeout leaves both strings empty.
Outcome RunProbe(const std::map<std::string, std::string>& env,
    const std::vector<std::string>& unset = {})
{
    testsupport::TempDir dir;
    testsupport::SpawnOptions options;
    options.env = env;
    options.unsetEnv = unset;
    options.stdoutPath = dir.File("out");
    options.stderrPath = dir.File("err");
    // Declared after dir, so it is destroyed first and the directory with its output files
    // outlasts it.
    testsupport::ChildProcess child({ WINDOW_PROGRAM, "probe" }, options);
    Outcome outcome;
    const std::optional<int> status = child.Wait(10s);
    if (!status)
        return outcome;
    outcome.exitCode = testsupport::ChildProcess::ExitCode(*status);
    outcome.out = testsupport::ReadFile(dir.File("out"));
    outcome.err = testsupport::ReadFile(dir.File("err"));
    return outcome;
}

}  // namespace

TEST(BadSettings, EachEndsStartUpWithOneLineAndStatusOne)
{
    testsupport::TempDir fonts;
    // A fontconfig setup that knows no font directory at all.
    testsupport::WriteFile(fonts.File("fonts.conf"),
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        "<cachedir>"
            + fonts.File("cache") + "</cachedir>\n</fontconfig>\n");
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> unset;
        std::string mentioned;
    };
    // 0x0 has the right form and is still refused for its size. The last row picks the X11 driver
    // but unsets both display variables, so SDL has no server to open.
    const Case cases[] = {
        { { { "QUORVANT_DISPLAY", "vga" } }, {}, "QUORVANT_DISPLAY" },
        { { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "1920by1080" } }, {},
            "QUORVANT_SCREEN" },
        { { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "0x0" } }, {},
            "QUORVANT_SCREEN" },
        { { { "QUORVANT_DISPLAY", "headless" }, { "FONTCONFIG_FILE", fonts.File("fonts.conf") } },
            {}, "font" },
        { { { "QUORVANT_DISPLAY", "sdl" }, { "SDL_VIDEODRIVER", "x11" } },
            { "DISPLAY", "WAYLAND_DISPLAY" }, "display" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentioned);
        const Outcome outcome = RunProbe(c.env, c.unset);
        EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        // Has to stop here on empty text: find would give npos and size() - 1 would wrap to the
        // same value, so the one-line check would pass.
        ASSERT_FALSE(outcome.err.empty());
        // The first newline has to be the last character: "bad\n" gives 3 on both sides, while a
        // second line would put the first newline earlier.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
        EXPECT_NE(outcome.err.find(c.mentioned), std::string::npos) << outcome.err;
    }
}

TEST(BadSettings, GoodSettingsStartWithTheScreenAsked)
{
    const Outcome outcome
        = RunProbe({ { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "1152x864" } });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "ok 1152x864\n");
    EXPECT_EQ(outcome.err, "");
}
