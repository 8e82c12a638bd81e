// The settings file as the three programs read it: the front end's
// settings under the environment and the command line, and a bad or
// unreadable file stopping each program with one line naming it.
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testsupport::ChildProcess;

namespace {

// argv holds only the words after the program's own path, which ScreenTheFrontEndSays puts in
// front. A case cannot choose XDG_CONFIG_HOME or QUORVANT_DISPLAY through env, because the helper
// assigns both after copying it.
struct Invocation {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
};

// The front end's first words on stderr name its screen; its settings
// decide the size.
std::string ScreenTheFrontEndSays(const testsupport::TempDir& dir, const Invocation& run)
{
    // One test makes several runs in the same directory, so the counter gives each its own stderr
    // file and the poll below cannot take an earlier run's line for this one's.
    static int runs = 0;
    const std::string errPath = dir.File("err" + std::to_string(++runs));
    testsupport::ScopedRuntimeDir runtime;
    testsupport::SpawnOptions options;
    options.env = run.env;
    options.env["XDG_CONFIG_HOME"] = dir.Path();
    options.env["QUORVANT_DISPLAY"] = "headless";
    // An inherited QUORVANT_SCREEN would override the file in the cases that set none. Other cases
    // pass the same name in env and expect it to arrive, so this relies on unsetting not removing
    // what env adds.
    options.unsetEnv = { "QUORVANT_SCREEN" };
    options.stderrPath = errPath;
    std::vector<std::string> argv { testsupport::BinaryPath("quorvant") };
    argv.insert(argv.end(), run.argv.begin(), run.argv.end());
    ChildProcess frontEnd(argv, options);
    std::string said;
    // Ends at the first complete line, or early if the program exits without one. The result is
    // ignored: after a timeout, whatever was read goes on to the caller's comparison.
    testsupport::WaitUntil(
        [&] {
            said = testsupport::ReadFile(errPath);
            return said.find('\n') != std::string::npos || !frontEnd.Running();
        },
        10s);
    frontEnd.Stop();
    // "screen " is 7 characters long. For "screen 640x480\n" the newline is at 14, so 14 - 0 - 7 =
    // 7 characters are taken from offset 7. Without the word, the whole text is returned and shows
    // up in the failed expectation.
    const size_t screen = said.find("screen ");
    return screen == std::string::npos ? said
                                       : said.substr(screen + 7, said.find('\n') - screen - 7);
}

TEST(SettingsProgram, FrontEndCommandLineOverEnvironmentOverFile)
{
    testsupport::TempDir dir;
    // The directory must exist before the file is written into it. ScreenTheFrontEndSays passes
    // dir as XDG_CONFIG_HOME, which makes this the file read when no --config is given.
    mkdir(dir.File("quorvant").c_str(), 0700);
    testsupport::WriteFile(dir.File("quorvant/quorvant.conf"), "[quorvant]\nscreen = 640x480\n");
    testsupport::WriteFile(dir.File("other.conf"), "[quorvant]\nscreen = 320x240\n");
    // Each source names a different size, so the size reported tells which one won. The last case
    // shows --config taking the place of the default file: 320x240, not 640x480.
    const struct {
        Invocation run;
        const char* screen;
    } cases[] = {
        { { {}, {} }, "640x480" },
        { { {}, { { "QUORVANT_SCREEN", "800x600" } } }, "800x600" },
        { { { "--screen", "1024x768" }, { { "QUORVANT_SCREEN", "800x600" } } }, "1024x768" },
        { { { "--config", dir.File("other.conf") }, {} }, "320x240" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(ScreenTheFrontEndSays(dir, c.run), c.screen);
    }
}

struct Outcome {
    // Stays -100 when the child had to be stopped. ExitCode yields an exit code or a negated
    // signal number, and no signal number reaches 100.
    int exitCode = -100;
    std::string err;
};

Outcome RunToEnd(const std::string& program, std::vector<std::string> args,
    const testsupport::TempDir& dir)
{
    static int runs = 0;
    const std::string errPath = dir.File("end" + std::to_string(++runs));
    testsupport::ScopedRuntimeDir runtime;
    testsupport::SpawnOptions options;
    options.env["XDG_CONFIG_HOME"] = dir.Path();
    options.env["QUORVANT_DISPLAY"] = "headless";
    options.stderrPath = errPath;
    args.insert(args.begin(), testsupport::BinaryPath(program));
    ChildProcess child(args, options);
    Outcome outcome;
    // The status from Stop is dropped on purpose, so a program that kept running cannot pass for
    // one that exited by itself.
    if (const auto status = child.Wait(5000ms))
        outcome.exitCode = ChildProcess::ExitCode(*status);
    else
        child.Stop();  // it started instead of refusing
    // Read only once the child has ended, so the text is complete.
    outcome.err = testsupport::ReadFile(errPath);
    return outcome;
}

TEST(SettingsProgram, BadOrUnreadableFileStopsEachProgramWithOneLine)
{
    testsupport::TempDir dir;
    const std::string conf = dir.File("q.conf");
    testsupport::WriteFile(conf,
        "[quorvant]\nhide-after = soon\n"
        "[player]\n\nadvance-every = soon\n"
        "[remote]\nsocket\n");
    testsupport::WriteFile(dir.File("front.conf"), "[quorvant]\ndisplay = tv\n");
    mkdir(dir.File("quorvant").c_str(), 0700);
    // Only the case without --config should meet this file; the others name their own path, so its
    // bad grab value must not show in their messages.
    testsupport::WriteFile(dir.File("quorvant/quorvant.conf"), "[remote]\ngrab = perhaps\n");
    const std::string defaultFile = dir.File("quorvant/quorvant.conf");
    const struct {
        const char* program;
        std::vector<std::string> args;
        // The expected start of the message after "program: "; more text may follow on the same
        // line.
        std::string said;
    } cases[] = {
        // The remote's line is the file's form, before any program reads it.
        { "quorvant", { "--config", conf }, conf + ":7: expected a setting as key = value" },
        { "quorvant", { "--config", dir.File("front.conf") },
            dir.File("front.conf") + ":2: --display needs sdl or headless, not 'tv'" },
        { "quorvant-remote", { "evdev", "/dev/input/event0" },
            defaultFile + ":2: grab takes yes or no, not 'perhaps'" },
        { "quorvant-player", { "--config=" + dir.File("none") },
            "cannot read settings file " + dir.File("none") + ": No such file or directory" },
        { "quorvant-remote", { "lirc", "--config", dir.Path() },
            "cannot read settings file " + dir.Path() + ": not a regular file" },
        { "quorvant", { "--config", dir.Path() },
            "cannot read settings file " + dir.Path() + ": not a regular file" },
    };
    for (const auto& c : cases) {
        // front() needs every case to have at least one argument.
        SCOPED_TRACE(std::string(c.program) + " " + c.args.front());
        const Outcome outcome = RunToEnd(c.program, c.args, dir);
        EXPECT_EQ(outcome.exitCode, 2);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(outcome.err.rfind(std::string(c.program) + ": " + c.said, 0), 0u) << outcome.err;
        // The first newline must also be the last character, which means exactly one line. Empty
        // output would satisfy this too, as both sides become npos, but the prefix test above
        // rejects it.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    }
    // A value the player refuses is laid at its own line.
    testsupport::WriteFile(conf, "[player]\n\nadvance-every = soon\n");
    const Outcome player = RunToEnd("quorvant-player", { "--config", conf }, dir);
    EXPECT_EQ(player.exitCode, 2);
    EXPECT_EQ(
        player.err.rfind("quorvant-player: " + conf + ":3: --advance-every needs a number", 0), 0u)
        << player.err;
}

}  // namespace

namespace {

// What quorvant-remote lirc says first: the socket it tries.
std::string FirstLineOfTheRemote(const testsupport::TempDir& dir, std::vector<std::string> args)
{
    static int runs = 0;
    const std::string errPath = dir.File("remote" + std::to_string(++runs));
    testsupport::ScopedRuntimeDir runtime;
    testsupport::SpawnOptions options;
    options.env["XDG_CONFIG_HOME"] = dir.Path();
    options.stderrPath = errPath;
    args.insert(args.begin(), testsupport::BinaryPath("quorvant-remote"));
    ChildProcess remote(args, options);
    std::string said;
    testsupport::WaitUntil(
        [&] {
            said = testsupport::ReadFile(errPath);
            return said.find('\n') != std::string::npos || !remote.Running();
        },
        10s);
    remote.Stop();
    // Without a newline find gives npos, and substr then returns everything read.
    return said.substr(0, said.find('\n'));
}

TEST(SettingsProgram, RemoteTakesItsModesOptionsFromTheFile)
{
    testsupport::TempDir dir;
    mkdir(dir.File("quorvant").c_str(), 0700);
    // The path itself is the evidence: it is unique to this directory, so finding it in the
    // remote's first line shows the setting was used.
    testsupport::WriteFile(dir.File("quorvant/quorvant.conf"),
        "[remote]\nsocket = " + dir.File("from-file") + "\n");
    EXPECT_NE(FirstLineOfTheRemote(dir, { "lirc" }).find(dir.File("from-file")), std::string::npos);
    // The file still names from-file here, so the flag has to win over it.
    EXPECT_NE(FirstLineOfTheRemote(dir, { "lirc", "--socket", dir.File("from-flag") })
                  .find(dir.File("from-flag")),
        std::string::npos);
}

}  // namespace
