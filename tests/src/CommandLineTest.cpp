// The program's command line: help and version on stdout with status 0,
// anything else refused on stderr with status 2. A program that started the
// front end instead of answering is stopped after a bounded wait and fails.
#include <QuorvantVersion.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using testsupport::ChildProcess;

namespace {

struct Outcome {
    // Stays -100 when the program did not end by itself, which matches no status the tests expect.
    int exitCode = -100;
    std::string out;
    std::string err;
};

// Each call has its own folder and runtime directory, so runs share no files. Both are declared
// before the child and so outlive it.
Outcome RunFrontEnd(const std::vector<std::string>& args)
{
    testsupport::TempDir dir;
    testsupport::ScopedRuntimeDir runtime;
    std::vector<std::string> argv { testsupport::BinaryPath("quorvant") };
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::SpawnOptions options;
    options.stdoutPath = dir.File("out");
    options.stderrPath = dir.File("err");
    // These matter if the program starts the front end after all: it is then asked for a headless
    // 640x480 screen.
    options.env["QUORVANT_DISPLAY"] = "headless";
    options.env["QUORVANT_SCREEN"] = "640x480";
    ChildProcess program(argv, options);
    Outcome outcome;
    if (const auto status = program.Wait(std::chrono::milliseconds(5000)))
        outcome.exitCode = ChildProcess::ExitCode(*status);
    else
        program.Stop();  // it ran the front end instead of answering
    // Read only after the program has ended or been stopped. The output is kept in both cases, so
    // a failed run still shows what was printed.
    outcome.out = testsupport::ReadFile(dir.File("out"));
    outcome.err = testsupport::ReadFile(dir.File("err"));
    return outcome;
}

const std::string kUsageLine = "usage: quorvant [--display sdl|headless]";

TEST(CommandLine, HelpAndVersionGoToStdoutAndSucceed)
{
    const std::string version = std::string("quorvant ") + quorvant::kVersion + "\n";
    const struct {
        std::vector<std::string> args;
        std::string outStart;
    } cases[] = {
        { { "--help" }, kUsageLine },
        { { "-h" }, kUsageLine },
        { { "--version" }, version },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome outcome = RunFrontEnd(c.args);
        EXPECT_EQ(outcome.exitCode, 0);
        // Only the start is compared, since help may go on after the usage line. Output shorter
        // than outStart simply compares unequal.
        EXPECT_EQ(outcome.out.substr(0, c.outStart.size()), c.outStart);
        EXPECT_EQ(outcome.err, "");
    }
    // The prefix check above would accept extra text after the version, so this one compares the
    // whole output.
    EXPECT_EQ(RunFrontEnd({ "--version" }).out, version) << "one line, nothing else";
}

TEST(CommandLine, AnythingElseIsRefusedOnStderrWithStatus2)
{
    const struct {
        std::vector<std::string> args;
        std::string said;  // what the first line names
    } cases[] = {
        { { "--bogus" }, "--bogus" }, { { "-x" }, "x" }, { { "play" }, "play" },
        { { "--help", "--bogus" }, "--bogus" }, { { "--version", "extra" }, "extra" },
        { { "--help=yes" }, "--help" }, { { "--", "--help" }, "--help" },
        { { "--display", "tv" }, "'tv'" }, { { "--hide-after=soon" }, "--hide-after" },
        { { "--x\ny" }, "'--x\\x0ay'" },  // still one line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const Outcome outcome = RunFrontEnd(c.args);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
        // One line, as GNU tools say it; only --help prints the help.
        EXPECT_EQ(outcome.err.rfind("quorvant: ", 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with(" (try --help)\n")) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    }
}

}  // namespace
