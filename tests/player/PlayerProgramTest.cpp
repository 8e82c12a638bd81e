// quorvant-player's command line, exit codes and built-in demo, seen from
// outside as the front end and a service manager see it.
#include "PlayerProgram.h"

#include <PlayerBackend.h>

#include <QuorvantProtocol.h>
#include <QuorvantVersion.h>

#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace quorvant;
using playertest::PlayerProgram;
using playertest::SendRequest;
using playertest::Target;
using testsupport::ChildProcess;

namespace {

// A child still running after 10 seconds gives -999, which matches none of the expected codes 0, 1
// and 2.
int ExitCodeOf(PlayerProgram& program)
{
    const auto status = program.Process().Wait(10s);
    return status ? ChildProcess::ExitCode(*status) : -999;
}

// Counts line breaks, so text without a final one is a line short. Expecting 1 therefore also
// checks that the message is terminated.
size_t LineCount(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// A new fixture is made for each test, so each has its own runtime directory and its players do
// not meet those of another test. Players are locals of the test body and so are destroyed before
// these members.
class PlayerProgramTest : public testing::Test {
protected:
    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::TempDir fDir;
    testsupport::Watchdog fWatchdog { 60s, "PlayerProgramTest" };
};

}  // namespace

// The exit is awaited before the output files are read, so they are complete by then. The version
// row includes its line break, while the help row checks just the opening words.
TEST_F(PlayerProgramTest, HelpAndVersionPrintToStdoutAndExitZero)
{
    const struct {
        const char* option;
        std::string output;
    } cases[] = {
        { "--help", "Usage: quorvant-player" },
        { "--version", std::string("quorvant-player ") + quorvant::kVersion + "\n" },
    };
    for (const auto& c : cases) {
        PlayerProgram program({ c.option });
        EXPECT_EQ(ExitCodeOf(program), 0) << c.option;
        EXPECT_TRUE(program.Stdout().starts_with(c.output)) << c.option << ": " << program.Stdout();
        EXPECT_EQ(program.Stderr(), "") << c.option;
    }
}

// Exit code 2 is for a command line that makes no sense; a sound one whose playlist cannot be
// read, or whose place is taken, exits with 1.
TEST_F(PlayerProgramTest, BadOptionsGiveOneLineAndExitTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        { "--bogus" },
        { "--playlist" },
        { "--demo", "--mpd" },
        { "--advance-every", "x" },
        { "--mpd", "host:0" },
        { "--mpd", "--advance-every", "5" },
    };
    for (const auto& arguments : cases) {
        PlayerProgram program(arguments);
        EXPECT_EQ(ExitCodeOf(program), 2) << arguments[0];
        const std::string errors = program.Stderr();
        EXPECT_EQ(LineCount(errors), 1u) << errors;
        EXPECT_TRUE(errors.starts_with("quorvant-player: ")) << errors;
    }
}

// Refused before the player's place is taken, at once: a FIFO with no
// writer must not hang the start, nor /dev/zero fill the memory.
TEST_F(PlayerProgramTest, APlaylistThatIsNotAReadableTextFileGivesOneLineAndExitsOne)
{
    const std::string fifo = fDir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = fDir.File("large.txt");
    {
        std::FILE* file = std::fopen(large.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // 100 << 20 is 104857600 bytes, well past the 64 MiB that the message names.
        ASSERT_EQ(ftruncate(fileno(file), 100 << 20), 0);  // sparse: no disk
        ASSERT_EQ(std::fclose(file), 0);
    }
    const std::string many = fDir.File("many.txt");
    {
        std::FILE* file = std::fopen(many.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // Runs up to and including kMaxEntries, which makes one title too many. At two bytes a
        // line the file is about 2 MiB, far below the size limit, so it is the number of titles
        // that gets it refused.
        for (unsigned i = 0; i <= player::kMaxEntries; i++)
            std::fputs("x\n", file);
        ASSERT_EQ(std::fclose(file), 0);
    }
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        { fDir.File("missing.txt"), "No such file" },
        { "/dev/zero", "a character device, not a regular file" },
        { fifo, "a FIFO, not a regular file" },
        { fDir.Path(), "a directory, not a regular file" },
        { large, "larger than 64 MiB" },
        { many, "more than 1048576 titles" },
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        PlayerProgram program({ "--playlist", c.path });
        EXPECT_EQ(ExitCodeOf(program), 1) << c.path;
        // Tighter than the 10 seconds allowed for the exit, so a start that ends but dawdles fails
        // here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.path;
        const std::string errors = program.Stderr();
        EXPECT_EQ(LineCount(errors), 1u) << errors;
        EXPECT_TRUE(errors.starts_with("quorvant-player: cannot read playlist " + c.path + ": "))
            << errors;
        EXPECT_NE(errors.find(c.why), std::string::npos) << errors;
    }
}

// With a period of 0 the current title does not move on by itself, so a change of title comes from
// the file.
TEST_F(PlayerProgramTest, APlaylistFileGoneIsSaidInTheTitleUntilItIsBack)
{
    const std::string path = fDir.File("list");
    testsupport::WriteFile(path, "one\ntwo\n");
    PlayerProgram program({ "--playlist", path, "--advance-every", "0" });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    ASSERT_EQ(playertest::FetchPlaylist(), (std::vector<std::string> { "one", "two" }));

    ASSERT_EQ(unlink(path.c_str()), 0);
    const std::string gone = "The playlist file " + path + " is gone";
    // The player notices the loss in its own time, so the title is polled and not read once.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return playertest::FetchCurrentTitle() == gone; }, 5s))
        << program.Stderr();
    // While the file is away the count is answered with 0, not with an error, so a front end sees
    // an empty playlist and a title that explains it.
    EXPECT_EQ(SendRequest(B_COUNT_PROPERTIES, Target::Entries).result, 0);

    testsupport::WriteFile(path, "three\n");
    EXPECT_TRUE(testsupport::WaitUntil(
        [] { return playertest::FetchPlaylist() == std::vector<std::string> { "three" }; }, 5s))
        << program.Stderr();
    // Two changes, two lines: one for the loss and one for the return. The checks made in between
    // must add none.
    EXPECT_EQ(LineCount(program.Stderr()), 2u) << program.Stderr();
}

TEST_F(PlayerProgramTest, ASecondPlayerSaysAnotherOneServesAndExitsOne)
{
    PlayerProgram first({});
    // The first player must be serving before the second starts, or either of them might get the
    // lock.
    ASSERT_TRUE(first.WaitUntilServing()) << first.Stderr();
    PlayerProgram second({});
    EXPECT_EQ(ExitCodeOf(second), 1);
    EXPECT_EQ(second.Stderr(),
        "quorvant-player: another quorvant-player is already running (it holds " + fRuntime.Path()
            + "/application_x-vnd.Tamvik-Wavrix.sock.lock); stop it first\n");
    // Being turned away must leave the player that holds the place untouched.
    EXPECT_TRUE(first.Process().Running());
}

TEST_F(PlayerProgramTest, TheDemoIsTheDefault)
{
    PlayerProgram program({});
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    const auto titles = playertest::FetchPlaylist();
    ASSERT_TRUE(titles.has_value());
    EXPECT_GE(titles->size(), 10u);
    // Sizes are in bytes. The demo has to offer long titles and non-ASCII ones, so that both can
    // be seen in a front end without preparing a file.
    EXPECT_TRUE(std::any_of(titles->begin(), titles->end(),
        [](const std::string& t) { return t.size() >= 60; }));
    const auto nonAscii = std::count_if(titles->begin(), titles->end(), [](const std::string& t) {
        // Where char is signed, bytes from 0x80 up are negative and would never pass the
        // comparison without the cast.
        return std::any_of(t.begin(), t.end(),
            [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    });
    EXPECT_GE(nonAscii, 3);
    // The default period is 20 seconds, so shortly after the start the first title is still the
    // current one.
    EXPECT_EQ(playertest::FetchCurrentTitle(), titles->front());
}

// Uses 0.1 seconds, the shortest period accepted besides 0, to get through the whole demo quickly.
TEST_F(PlayerProgramTest, TheDemoMovesOnByItself)
{
    PlayerProgram program({ "--demo", "--advance-every", "0.1" });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    const auto titles = playertest::FetchPlaylist();
    ASSERT_TRUE(titles && titles->size() > 2);
    // Each title shows up as the current one in turn, wrapping at the end.
    std::vector<std::string> seen;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            const auto current = playertest::FetchCurrentTitle();
            // Polling sees the same title many times over; it is recorded just when it differs
            // from the last one recorded.
            if (current && (seen.empty() || seen.back() != *current))
                seen.push_back(*current);
            // One more than the number of titles, so that the step from the last title back to the
            // first is certain to be among those seen.
            return seen.size() > titles->size();
        },
        20s, 10ms));
    // Checks each step against the one before, so it does not matter which title was current when
    // the polling began. With 3 titles, a previous one at position 2 requires (2 + 1) % 3 = 0
    // next. The lookup finds the first match, so the demo titles must differ from each other.
    for (size_t i = 1; i < seen.size(); i++) {
        const auto at = std::find(titles->begin(), titles->end(), seen[i - 1]) - titles->begin();
        EXPECT_EQ(seen[i], (*titles)[size_t(at + 1) % titles->size()]);
    }
}

// The carriage return is dropped, the empty line makes no entry and 20000 characters come through
// uncut. The byte C3 opens a two-byte UTF-8 sequence that "(" cannot continue, so that byte alone
// becomes U+FFFD and the "(" stays.
TEST_F(PlayerProgramTest, PlaylistTitlesArriveAsTheFileHasThem)
{
    const std::string longTitle(20000, 'w');
    testsupport::WriteFile(fDir.File("list"),
        "Plain\r\n" + longTitle + "\n\nbroken \xC3(\n日本語 😀\n");
    PlayerProgram program({ "--playlist", fDir.File("list"), "--advance-every", "0" });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    const auto titles = playertest::FetchPlaylist();
    ASSERT_TRUE(titles.has_value());
    EXPECT_EQ(*titles,
        (std::vector<std::string> { "Plain", longTitle, "broken \xEF\xBF\xBD(", "日本語 😀" }));
}

TEST_F(PlayerProgramTest, EveryWaitingSenderGetsAReply)
{
    PlayerProgram program({ "--advance-every", "0" });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    BMessenger player(kPlayerSignature);
    // The casts give the list a single element type, which the loop needs. The last entry is a
    // valid command code, refused here because it says nothing about what it applies to.
    for (uint32 what : { uint32(0), FourCC("JUNK"), B_GET_PROPERTY, uint32(kTransportNext) }) {
        BMessage request(what), reply;  // no specifiers at all
        ASSERT_EQ(player.SendMessage(&request, &reply), B_OK) << what;
        EXPECT_TRUE(reply.HasField(kFieldError)) << what;
    }
    // A one-way command is carried out without anybody waiting.
    BMessage next(kTransportNext);
    // This specifier is what sets the command apart from the one refused above.
    next.AddSpecifier(kPropertyPlayer);
    ASSERT_EQ(player.SendMessage(&next), B_OK);
    const auto titles = playertest::FetchPlaylist();
    // The second title is the right one only if the refused command did not move the player; had
    // it done so, the third would be current.
    ASSERT_TRUE(titles && titles->size() > 1);
    // A one-way send returns without an answer, so the effect has to be waited for.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return playertest::FetchCurrentTitle() == (*titles)[1]; }, 5s));
}

TEST_F(PlayerProgramTest, EndsCleanlyOnTerminationSignals)
{
    // The second round starts a new player in the same runtime directory, so the first must also
    // have given up its place there.
    for (int signal : { SIGTERM, SIGINT }) {
        PlayerProgram program({});
        ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
        const int status = program.Process().Stop(signal, 5000ms);
        EXPECT_EQ(ChildProcess::ExitCode(status), 0) << signal;
        // With the player gone its port must be gone too: a sender gets an error at once and is
        // not left waiting.
        EXPECT_EQ(SendRequest(B_COUNT_PROPERTIES, Target::Entries).sendStatus, B_BAD_PORT_ID);
    }
}

TEST_F(PlayerProgramTest, ATitleTooLargeForOneReplyIsRefusedNotLost)
{
    // 2 << 20 is 2097152 bytes, which the playlist reader accepts but a single reply cannot carry.
    testsupport::WriteFile(fDir.File("list"), std::string(2 << 20, 'h') + "\nsmall\n");
    PlayerProgram program({ "--playlist", fDir.File("list"), "--advance-every", "0" });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    const auto huge = SendRequest(B_GET_PROPERTY, Target::Entry, 0);
    // The send itself succeeds and the refusal travels inside the reply, so the sender can tell an
    // oversized title from a player that is not there.
    EXPECT_EQ(huge.sendStatus, B_OK);
    EXPECT_EQ(huge.error, B_MESSAGE_TOO_LARGE);
    EXPECT_FALSE(huge.title.has_value());
    // The large title keeps its position 0, so the entry behind it is still found at 1.
    EXPECT_EQ(SendRequest(B_GET_PROPERTY, Target::Entry, 1).title, "small");
}

// The settings file chooses the source as the command line would, the
// command line wins over it, and --config names another file.
TEST_F(PlayerProgramTest, TheSettingsFileChoosesTheSourceUnderTheCommandLine)
{
    testsupport::WriteFile(fDir.File("one"), "file one\n");
    testsupport::WriteFile(fDir.File("two"), "file two a\nfile two b\n");
    mkdir(fDir.File("quorvant").c_str(), 0700);
    // This is the path looked up below XDG_CONFIG_HOME, which each child below gets as this test's
    // directory.
    testsupport::WriteFile(fDir.File("quorvant/quorvant.conf"),
        "[player]\nplaylist = " + fDir.File("one") + "\nadvance-every = 0\n");
    testsupport::WriteFile(fDir.File("other.conf"),
        "[player]\nplaylist = " + fDir.File("two") + "\n");
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> titles;  // empty: not the files' (the demo's)
    } cases[] = {
        { {}, { "file one" } },
        { { "--config", fDir.File("other.conf") }, { "file two a", "file two b" } },
        { { "--playlist", fDir.File("two") }, { "file two a", "file two b" } },
        { { "--demo" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        testsupport::SpawnOptions options;
        options.env["XDG_CONFIG_HOME"] = fDir.Path();
        PlayerProgram program(c.arguments, options);
        ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
        const auto titles = playertest::FetchPlaylist();
        ASSERT_TRUE(titles.has_value());
        if (c.titles.empty()) {
            // The two files hold one and two titles, so more than two can come from neither of
            // them.
            EXPECT_GT(titles->size(), 2u) << "the demo playlist";
        } else {
            EXPECT_EQ(*titles, c.titles);
        }
        // The next row starts a player in the same runtime directory, where it would be refused
        // while this one runs.
        program.Process().Stop();
    }
}
