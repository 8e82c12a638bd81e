// What each program says when it cannot do what it was asked: the exit
// code, at most two lines on stderr, the program's own name first and the
// option, file, directory or device it is about in the first line.
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

// How the runtime directory of a row is made unusable.
enum class Runtime { Fine, Missing, PlainFile, OtherOwner, OpenToOthers };

// One command and the complaint expected from it. The text in what also becomes the test's name,
// so it must stay unique once everything but letters and digits has turned into underscores.
struct Row {
    const char* what;
    std::vector<std::string> argv;  // the program's name, then its arguments
    Runtime runtime;
    int exitCode;
    // In the first line; "@" stands for the row's runtime directory.
    std::string names;
    // Where the behaviour has not landed yet: who brings it.
    const char* pending = nullptr;
};

// Counts an unterminated last line too: "a\nb" gives 1 + 1 = 2, "a\n" gives 1 and empty text gives
// 0.
size_t Lines(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'))
        + (text.empty() || text.back() == '\n' ? 0 : 1);
}

// The directory a row runs with, under work; empty where the row keeps
// the fixture's own. nullopt when this machine cannot make it so.
std::optional<std::string> MakeRuntime(Runtime runtime, const testsupport::TempDir& work)
{
    const std::string path = work.File("runtime");
    switch (runtime) {
    case Runtime::Fine:
        // An empty string is a valid answer, distinct from nullopt: RunToEnd then leaves
        // QUORVANT_RUNTIME_DIR alone.
        return std::string();
    case Runtime::Missing:
        // Its parent is missing too, so the program cannot make it.
        return work.File("gone") + "/runtime";
    case Runtime::PlainFile:
        testsupport::WriteFile(path, "");
        return path;
    case Runtime::OtherOwner:
        // Only root can give a directory away, so an ordinary user gets one that already belongs
        // to somebody else.
        if (geteuid() != 0)
            return std::string("/");  // root's, not ours
        std::filesystem::create_directory(path);
        // The mode is made private first, so that the owner is the only thing wrong with the
        // directory.
        chmod(path.c_str(), 0700);
        // This can fail even for root, for instance in a user namespace that does not map the id;
        // the test is then skipped.
        if (chown(path.c_str(), 65534, 65534) != 0)
            return std::nullopt;
        return path;
    case Runtime::OpenToOthers:
        std::filesystem::create_directory(path);
        // Set explicitly, because the mode create_directory gives depends on the umask.
        chmod(path.c_str(), 0755);
        return path;
    }
    return std::nullopt;
}

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. Exit code 2 goes with a command line that is refused, 1 with a directory or device
// that cannot be used.
const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        { "front end, bad option", { "quorvant", "--x" }, Runtime::Fine, 2,
            "quorvant: unknown option '--x' (try --help)" },
        { "player, bad option", { "quorvant-player", "--x" }, Runtime::Fine, 2,
            "quorvant-player: unknown option '--x' (try --help)" },
        { "remote, bad option", { "quorvant-remote", "--x" }, Runtime::Fine, 2,
            "quorvant-remote: unknown option '--x' (try --help)" },
        { "front end, --help extra", { "quorvant", "--help", "extra" }, Runtime::Fine, 2,
            "'extra'" },
        { "player, --help extra", { "quorvant-player", "--help", "extra" }, Runtime::Fine, 2,
            "'extra'" },
        { "remote, --help extra", { "quorvant-remote", "--help", "extra" }, Runtime::Fine, 2,
            "'extra'" },
        { "front end, runtime directory missing", { "quorvant" }, Runtime::Missing, 1, "@" },
        { "front end, runtime directory a plain file", { "quorvant" }, Runtime::PlainFile, 1, "@" },
        { "front end, runtime directory of another user", { "quorvant" }, Runtime::OtherOwner, 1,
            "@" },
        { "front end, runtime directory mode 0755", { "quorvant" }, Runtime::OpenToOthers, 1, "@" },
        { "player, runtime directory missing", { "quorvant-player" }, Runtime::Missing, 1, "@" },
        { "player, runtime directory a plain file", { "quorvant-player" }, Runtime::PlainFile, 1,
            "@" },
        { "player, runtime directory of another user", { "quorvant-player" }, Runtime::OtherOwner,
            1, "@" },
        { "player, runtime directory mode 0755", { "quorvant-player" }, Runtime::OpenToOthers, 1,
            "@" },
        { "remote, runtime directory a plain file", { "quorvant-remote", "send", "ok" },
            Runtime::PlainFile, 1, "@" },
        { "remote, runtime directory mode 0755", { "quorvant-remote", "send", "ok" },
            Runtime::OpenToOthers, 1, "@" },
        { "evdev on a regular file", { "quorvant-remote", "evdev", "@/regular" }, Runtime::Fine, 1,
            "@/regular" },
        { "evdev on /dev/null", { "quorvant-remote", "evdev", "/dev/null" }, Runtime::Fine, 1,
            "/dev/null" },
        { "evdev on /dev/zero", { "quorvant-remote", "evdev", "/dev/zero" }, Runtime::Fine, 1,
            "/dev/zero" },
        { "lirc on a regular file", { "quorvant-remote", "lirc", "--socket", "@/regular" },
            Runtime::Fine, 1, "@/regular" },
    };
    return rows;
}

std::string Replace(std::string text, const std::string& directory)
{
    // The search goes on behind the inserted text, so an '@' within directory is not replaced
    // again. With "/tmp/w", "@/regular" becomes "/tmp/w/regular" and the search resumes at 6; text
    // without '@' comes back unchanged.
    for (size_t at = text.find('@'); at != std::string::npos;
         at = text.find('@', at + directory.size()))
        text.replace(at, 1, directory);
    return text;
}

// Runs argv to its end; its stderr, and its exit code through *code.
std::string RunToEnd(const std::vector<std::string>& argv, const std::string& runtime,
    const testsupport::TempDir& work, int* code)
{
    testsupport::SpawnOptions options;
    // The headless backend lets the front end run without a display, so a missing screen cannot be
    // what it complains about.
    options.env = { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "320x240" } };
    if (!runtime.empty())
        options.env["QUORVANT_RUNTIME_DIR"] = runtime;
    options.stdoutPath = work.File("out");
    options.stderrPath = work.File("err");
    // Only the program's name is swapped for the path of its binary; the arguments pass through as
    // given.
    std::vector<std::string> command = argv;
    command[0] = testsupport::BinaryPath(argv[0]);
    ChildProcess child(command, options);
    // A program still running after 10 s yields no status. The code is then -999, which no exit
    // code equals, so the caller's comparison fails.
    const std::optional<int> status = child.Wait(10s);
    *code = status ? ChildProcess::ExitCode(*status) : -999;
    return testsupport::ReadFile(work.File("err"));
}

// Empty output passes the line count but fails the prefix check, so silence is not accepted. These
// are EXPECTs, so one run reports every check that fails.
void ExpectOwnVoice(const std::string& program, const std::string& err, const std::string& names)
{
    EXPECT_LE(Lines(err), 2u) << err;
    EXPECT_EQ(err.rfind(program + ": ", 0), 0u) << err;
    // Without a newline find gives npos, and substr then takes the whole text.
    const std::string first = err.substr(0, err.find('\n'));
    EXPECT_NE(first.find(names), std::string::npos) << "'" << names << "' not in: " << first;
}

// The parameter is an index into Rows(). Each test gets directories of its own, so nothing left by
// one row reaches another.
class MessagesTest : public testing::TestWithParam<size_t> {
protected:
    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::TempDir fWork;
};

TEST_P(MessagesTest, SaysWhatWentWrongInItsOwnVoice)
{
    const Row& row = Rows()[GetParam()];
    SCOPED_TRACE(row.what);
    if (row.pending != nullptr)
        GTEST_SKIP() << "expected to follow (" << row.pending << ")";
    testsupport::Watchdog watchdog(30s, row.what);
    testsupport::WriteFile(fWork.File("regular"), "not a device\n");
    // Only nullopt skips the test; the empty string of Runtime::Fine goes on to RunToEnd.
    const std::optional<std::string> runtime = MakeRuntime(row.runtime, fWork);
    if (!runtime)
        GTEST_SKIP() << "cannot give a directory to another user here";
    std::vector<std::string> argv;
    // In arguments '@' is the work directory, where "regular" was just written. In the expected
    // names it is the row's runtime directory if it has one: "@" becomes "/tmp/w/runtime" for a
    // plain file, while "@/regular" under Runtime::Fine becomes "/tmp/w/regular".
    for (const std::string& word : row.argv)
        argv.push_back(Replace(word, fWork.Path()));
    int code = 0;
    const std::string err = RunToEnd(argv, *runtime, fWork, &code);
    EXPECT_EQ(code, row.exitCode) << err;
    // The bare program name is passed, not the binary's path, since messages must begin with the
    // former.
    ExpectOwnVoice(row.argv[0], err,
        Replace(row.names, runtime->empty() ? fWork.Path() : *runtime));
}

// Range leaves out its end, so the indexes run from 0 to the last row.
INSTANTIATE_TEST_SUITE_P(Rows, MessagesTest, testing::Range(size_t(0), Rows().size()),
    [](const testing::TestParamInfo<size_t>& row) {
        // GoogleTest allows only letters, digits and underscores here: "evdev on /dev/null"
        // becomes "evdev_on__dev_null".
        std::string name = Rows()[row.param].what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A second instance of a program that serves a socket: refused, naming the
// socket's lock in the runtime directory, and the first keeps serving.
TEST(Messages, ASecondInstanceSaysWhichRuns)
{
    for (const std::string program : { "quorvant", "quorvant-player" }) {
        SCOPED_TRACE(program);
        // The limit leaves room for both waits of a round, 10 s for the socket and 10 s for the
        // second instance.
        testsupport::Watchdog watchdog(30s, "second " + program);
        testsupport::ScopedRuntimeDir runtime;
        testsupport::TempDir work;
        testsupport::SpawnOptions options;
        options.env = { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", "320x240" } };
        // Kept apart from "out" and "err", which RunToEnd uses for the second instance in the same
        // directory.
        options.stdoutPath = options.stderrPath = work.File("first.log");
        ChildProcess first({ testsupport::BinaryPath(program) }, options);
        // The wait also ends when the first instance exits, so a true result alone does not prove
        // that it serves; the assertion therefore asks Running as well.
        const bool serving = testsupport::WaitUntil(
            [&] {
                for (const auto& entry : std::filesystem::directory_iterator(runtime.Path()))
                    if (entry.path().extension() == ".sock")
                        return true;
                return !first.Running();
            },
            10s);
        ASSERT_TRUE(serving && first.Running()) << testsupport::ReadFile(work.File("first.log"));
        int code = 0;
        // The empty runtime string leaves the second instance in the same runtime directory as the
        // first, which is what makes them collide.
        const std::string err = RunToEnd({ program }, "", work, &code);
        EXPECT_EQ(code, 1) << err;
        // The trailing slash demands a path inside the directory, not just the directory's name.
        ExpectOwnVoice(program, err, runtime.Path() + "/");
        EXPECT_NE(err.find("already running"), std::string::npos) << err;
        EXPECT_TRUE(first.Running());
    }
}

}  // namespace
}  // namespace e2e
