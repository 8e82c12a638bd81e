// quorvant-player --mpd end to end: requests through the kit to the real
// program, a private MPD behind it that goes away, hangs, comes back late
// or wants a password.
#include "MpdServer.h"
#include "PlayerProgram.h"

#include <QuorvantProtocol.h>

#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using namespace quorvant;
using playertest::MpdServer;
using playertest::PlayerProgram;
using playertest::SendRequest;
using playertest::Target;
using testsupport::WaitUntil;

namespace {

// Every request the front end sends but the two a viewer sees: while MPD
// is away each one is answered at once, with only an error in it.
const struct {
    // The first three fields are the arguments of SendRequest, and the last is the error its reply
    // must carry while MPD is away. Reading entry 0 of the then empty playlist is a bad index; the
    // requests that need MPD itself get B_NO_INIT.
    uint32 what;
    Target target;
    int32 index;
    status_t error;
} kEveryCommand[] = {
    { B_GET_PROPERTY, Target::Entry, 0, B_BAD_INDEX },
    { B_EXECUTE_PROPERTY, Target::Entry, 0, B_NO_INIT },
    { B_DELETE_PROPERTY, Target::Entry, kCurrentEntryIndex, B_NO_INIT },
    { kTransportPlay, Target::Player, 0, B_NO_INIT },
    { kTransportNext, Target::Player, 0, B_NO_INIT },
};

// Joined with '@' to a host in addresses and to a permission list in mpd.conf, where it also
// stands between double quotes, so keep both characters out of it.
constexpr const char* kPassword = "hunter2";

// A final newline adds no empty element: "a\nb\n" gives two lines and an empty text gives none.
// The exact line counts in the tests below depend on that.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// gtest builds a new fixture for each test and destroys it after the test body's locals. Servers
// and players declared in a test are therefore gone before the runtime directory they ran in.
class MpdProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so a machine without one of the tools
        // reports skipped tests, not failures.
        if (const std::string why = MpdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        // fTitles[i] is the title expected for queue entry i; the tests use it both as the whole
        // playlist and by index.
        for (const auto& song : playertest::StandardSongs())
            fTitles.push_back(playertest::ExpectedTitle(song));
    }

    bool ShowsTheStandardQueue()
    {
        // Polls, because the player copies MPD's queue in its own time. The whole vectors are
        // compared, so a missing, doubled or misplaced entry keeps the wait going until the 10 s
        // are over.
        return WaitUntil([this] { return playertest::FetchPlaylist() == fTitles; }, 10s);
    }

    // An MPD that wants kPassword for everything; others get guestPermissions.
    static MpdServer::Options WithPassword(const char* guestPermissions = "")
    {
        // With the default "" a client without the password may do nothing at all, not even ask
        // for the status. "read" lets it see the queue but not control playback.
        MpdServer::Options options;
        options.password = kPassword;
        options.guestPermissions = guestPermissions;
        return options;
    }

    // B_OK as the send status means the program did reply, so a request that timed out does not
    // count as refused. A reply that has an error next to a result or a title does not count
    // either.
    static bool Refused(const playertest::Reply& reply)
    {
        return reply.sendStatus == B_OK && reply.error && !reply.result && !reply.title;
    }

    // The playlist is empty, the title is the line saying why, and every
    // other request is refused.
    static void ExpectAway(const std::string& line, const std::string& when)
    {
        // The title is waited for first because it shows that the player has noticed the outage;
        // the checks after it are made once, without waiting. A failed ASSERT here leaves only
        // this helper, and the calling test goes on.
        ASSERT_TRUE(WaitUntil([&] { return playertest::FetchCurrentTitle() == line; }, 5s))
            << when << ": the title is " << playertest::FetchCurrentTitle().value_or("(none)");
        // Counting is no failure while MPD is away: the reply holds the number 0 and not an error,
        // which is why this request is not in kEveryCommand.
        EXPECT_EQ(SendRequest(B_COUNT_PROPERTIES, Target::Entries).result, 0) << when;
        for (const auto& request : kEveryCommand) {
            const auto reply = SendRequest(request.what, request.target, request.index);
            EXPECT_TRUE(Refused(reply))
                << when << ": what " << request.what << ", index " << request.index;
            EXPECT_EQ(reply.error, request.error)
                << when << ": what " << request.what << ", index " << request.index;
        }
    }

    // This is the title a front end sees. The line on stderr for the same state has other words,
    // "cannot reach MPD at ...", so the two are checked separately.
    static std::string Unreachable(const MpdServer& server)
    {
        return "MPD at " + server.Socket() + " is not reachable";
    }

    testsupport::ScopedRuntimeDir fRuntime;
    // The limit covers one whole test with all its cases, since the fixture lives that long. A new
    // case in a loop uses up part of the same 90 s.
    testsupport::Watchdog fWatchdog { 90s, "MpdProgramTest" };
    std::vector<std::string> fTitles;
};

}  // namespace

TEST_F(MpdProgramTest, WaitsForAnMpdThatIsNotUpYet)
{
    // Constructing the server only makes its directories and its configuration. The player thus
    // gets the path of a socket that nobody serves until Start is called.
    MpdServer server(playertest::StandardSongs());
    PlayerProgram program({ "--mpd", server.Socket() });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    ExpectAway(Unreachable(server), "before MPD is up");

    std::string problem;
    // MPD accepts connections before Start has filled the queue, so the player may connect to an
    // empty one and has to follow the change. The check of the queue below waits for that.
    ASSERT_TRUE(server.Start(&problem)) << problem;
    EXPECT_TRUE(ShowsTheStandardQueue()) << program.Stderr();
    EXPECT_TRUE(program.Process().Running());
    const std::string errors = program.Stderr();
    ASSERT_FALSE(errors.empty());
    // The line must be shown to exist first: find and rfind also agree when both return npos, so
    // the comparison below would pass on a text without it.
    EXPECT_NE(errors.find("cannot reach MPD at " + server.Socket()), std::string::npos) << errors;
    // One line for the outage, however many attempts it took.
    EXPECT_EQ(errors.find("cannot reach"), errors.rfind("cannot reach")) << errors;
}

// MPD leaves mid-session (killed, or hung without closing anything) and
// comes back: the answers never stop, and the queue and its commands
// return with it.
TEST_F(MpdProgramTest, ComesBackWithMpdAfterItGoesMidSession)
{
    // Each case runs leave, meanwhile and back in that order on the same server. The lambdas
    // capture nothing, so that they convert to plain function pointers, and get the server as
    // their argument.
    const struct {
        const char* name;
        void (*leave)(MpdServer&);
        void (*meanwhile)(MpdServer&);
        void (*back)(MpdServer&);
        bool reconnects;  // the player sees the connection go
    } cases[] = {
        { "killed", [](MpdServer& server) { server.Kill(); },
            [](MpdServer& server) { ExpectAway(Unreachable(server), "MPD killed"); },
            [](MpdServer& server) {
                std::string problem;
                // After the first successful Start, fQueued is set: this one launches mpd on the
                // same directory again without writing songs or filling the queue.
                ASSERT_TRUE(server.Start(&problem)) << problem;
                ASSERT_TRUE(WaitUntil(
                    [] {
                        return SendRequest(B_COUNT_PROPERTIES, Target::Entries).result.has_value();
                    },
                    10s));
                if (SendRequest(B_COUNT_PROPERTIES, Target::Entries).result == 0) {
                    ASSERT_EQ(server.Mpc({ "-q", "add", "/" }), 0);  // it kept no queue
                }
            },
            true },
        { "hung", [](MpdServer& server) { server.Pause(); },
            [](MpdServer&) {
                // A stopped MPD keeps its connections open, so nothing tells the player that it is
                // gone. The command runs into its time limit, while the count must still get a
                // reply, be it a number or an error.
                EXPECT_EQ(SendRequest(kTransportNext, Target::Player).error, B_TIMED_OUT);
                const auto count = SendRequest(B_COUNT_PROPERTIES, Target::Entries);
                EXPECT_EQ(count.sendStatus, B_OK);
                EXPECT_TRUE(count.result || count.error);
            },
            [](MpdServer& server) { server.Continue(); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MpdServer server(playertest::StandardSongs());
        std::string problem;
        ASSERT_TRUE(server.Start(&problem)) << problem;
        PlayerProgram program({ "--mpd", server.Socket() });
        ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
        ASSERT_TRUE(ShowsTheStandardQueue());
        const std::string connected = "quorvant-player: connected to MPD at " + server.Socket();
        // Compares all of stderr, so any extra line during a normal start fails here, before MPD
        // is taken away.
        EXPECT_EQ(Lines(program.Stderr()), std::vector<std::string> { connected });

        c.leave(server);
        c.meanwhile(server);
        c.back(server);
        EXPECT_TRUE(ShowsTheStandardQueue()) << program.Stderr();
        // A reply without fields means the command was carried out, as an error would be a field.
        // It is retried because the player may still be recovering. Entry 3 is the song without a
        // TITLE tag, so the title checked next is a file name.
        EXPECT_TRUE(WaitUntil(
            [] { return SendRequest(B_EXECUTE_PROPERTY, Target::Entry, 3).fieldCount == 0; }, 15s));
        EXPECT_EQ(playertest::FetchCurrentTitle(), fTitles[3]);
        EXPECT_TRUE(program.Process().Running());
        // In the hung case the connection may survive the pause, so there is no fixed set of lines
        // to expect and stderr is not checked again.
        if (c.reconnects) {
            // One line when it went, one when it came back, none for the retries.
            const auto lines = Lines(program.Stderr());
            // An ASSERT, because the indexes 0 to 2 below would run past the end of a shorter
            // vector.
            ASSERT_EQ(lines.size(), 3u) << program.Stderr();
            EXPECT_EQ(lines[0], connected);
            EXPECT_TRUE(
                lines[1].starts_with("quorvant-player: lost MPD at " + server.Socket() + ": "))
                << lines[1];
            EXPECT_EQ(lines[2], connected);
        }
    }
}

TEST_F(MpdProgramTest, LogsInWithAPasswordAndNeverPrintsIt)
{
    // One server serves all three players. Each player has its own block so that it has ended
    // before the next one starts: requests go to the running player by its signature, not to a
    // particular process.
    MpdServer server(playertest::StandardSongs(), WithPassword());
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;

    {
        PlayerProgram fromCommandLine({ "--mpd", std::string(kPassword) + "@" + server.Socket() });
        ASSERT_TRUE(fromCommandLine.WaitUntilServing());
        EXPECT_TRUE(ShowsTheStandardQueue()) << fromCommandLine.Stderr();
    }
    {
        testsupport::SpawnOptions environment;
        // With a bare --mpd the address comes from the environment, and the PASSWORD@HOST form has
        // to work there as well.
        environment.env["MPD_HOST"] = std::string(kPassword) + "@" + server.Socket();
        PlayerProgram fromEnvironment({ "--mpd" }, environment);
        ASSERT_TRUE(fromEnvironment.WaitUntilServing());
        EXPECT_TRUE(ShowsTheStandardQueue()) << fromEnvironment.Stderr();
    }
    {
        PlayerProgram wrong({ "--mpd", "wrong-secret@" + server.Socket() });
        ASSERT_TRUE(wrong.WaitUntilServing());
        // Waits for some output first. The check that the password is missing from stderr would
        // otherwise pass simply because nothing had been written yet.
        EXPECT_TRUE(WaitUntil([&] { return !wrong.Stderr().empty(); }, 10s));
        ExpectAway("MPD at " + server.Socket() + " refused the password", "wrong password");
        EXPECT_EQ(wrong.Stderr().find("wrong-secret"), std::string::npos) << wrong.Stderr();
    }
}

// Within a second, whatever MPD does: a hung MPD must not hold the exit
// for a call's timeout (MPD_TIMEOUT may make that a long time).
TEST_F(MpdProgramTest, EndsCleanlyOnSIGTERMWithinASecondWhateverMpdDoes)
{
    // The values index names, so both lists must keep the same order. Down has to come first in
    // the loop, as the server is started at Up and then stays for the cases after it.
    enum class Mpd { Down, Up, Hung, HungMidCommand, HungCommandWaiting };
    const char* names[] = { "MPD down", "MPD up", "MPD hung", "MPD hung mid-command",
        "MPD hung, a command waiting for it" };
    MpdServer server(playertest::StandardSongs());
    for (Mpd mpd :
        { Mpd::Down, Mpd::Up, Mpd::Hung, Mpd::HungMidCommand, Mpd::HungCommandWaiting }) {
        const char* name = names[int(mpd)];
        std::string problem;
        if (mpd == Mpd::Up) {
            ASSERT_TRUE(server.Start(&problem)) << problem;
        }
        testsupport::SpawnOptions spawn;
        // A minute for each call to MPD, far beyond the second allowed for the exit. A player that
        // waited for a pending call to finish before ending would overrun the limit in the hung
        // cases.
        spawn.env["MPD_TIMEOUT"] = "60";
        PlayerProgram program({ "--mpd", server.Socket() }, spawn);
        ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
        if (mpd != Mpd::Down) {
            // The player has to be connected and synchronized before MPD is paused; otherwise the
            // hung cases would test a connection attempt instead of an established session.
            ASSERT_TRUE(ShowsTheStandardQueue());
        }
        if (mpd == Mpd::Hung || mpd == Mpd::HungMidCommand || mpd == Mpd::HungCommandWaiting)
            server.Pause();
        // The command times out for the front end; the MPD thread still
        // waits on MPD for the rest of MPD_TIMEOUT.
        if (mpd == Mpd::HungMidCommand) {
            ASSERT_EQ(SendRequest(kTransportNext, Target::Player).error, B_TIMED_OUT);
        }
        // A one-way command keeps the player's loop waiting on MPD, which
        // shows as a count left unanswered; the signal comes meanwhile.
        if (mpd == Mpd::HungCommandWaiting) {
            // Specifiers are added from the inside out: the count asks for the entries of the
            // playlist.
            BMessage next(kTransportNext), count(B_COUNT_PROPERTIES), reply;
            next.AddSpecifier(kPropertyPlayer);
            count.AddSpecifier(kPropertyEntry);
            count.AddSpecifier(kPropertyPlaylist);
            // Without a reply message SendMessage returns once the message is delivered, so B_OK
            // says nothing about the command having been carried out.
            ASSERT_EQ(BMessenger(kPlayerSignature).SendMessage(&next), B_OK);
            // Waits without limit for delivery but only 300000 µs, 0.3 s, for the reply. Running
            // into that limit is the proof that the player's loop is held up when the signal
            // arrives.
            ASSERT_EQ(BMessenger(kPlayerSignature)
                          .SendMessage(&count, &reply, B_INFINITE_TIMEOUT, 300000),
                B_TIMED_OUT);
        }
        // MPD is still paused here in the hung cases; waking it any earlier would let the pending
        // call finish and hide a slow exit.
        const int status = program.Process().Stop(SIGTERM, 1000ms);
        EXPECT_EQ(testsupport::ChildProcess::ExitCode(status), 0) << name;
        // Wakes MPD for the next case, which has to see the queue before it pauses MPD again.
        server.Continue();
    }
}

TEST_F(MpdProgramTest, FindsMpdByEveryKindOfAddress)
{
    // One server listens on its Unix socket, a TCP port and an abstract socket at once, so the
    // cases differ only in how the player is told the address.
    MpdServer::Options options;
    options.tcp = true;
    options.abstract = true;
    MpdServer server(playertest::StandardSongs(), options);
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;
    const std::string port = std::to_string(server.TcpPort());

    // Where a case gives a full address as an argument and also sets MPD_HOST, the variable points
    // to a place without an MPD. The queue can then show up only if the argument wins over the
    // environment.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> env;
    } cases[] = {
        { "host and port", { "--mpd", "127.0.0.1:" + port },
            { { "MPD_HOST", "/nowhere" }, { "MPD_PORT", "1" } } },
        { "MPD_HOST and MPD_PORT", { "--mpd" },
            { { "MPD_HOST", "127.0.0.1" }, { "MPD_PORT", port } } },
        // As with mpc, a host without a port takes MPD_PORT.
        { "host, port from MPD_PORT", { "--mpd", "127.0.0.1" }, { { "MPD_PORT", port } } },
        { "socket path", { "--mpd", server.Socket() }, { { "MPD_HOST", "/nowhere" } } },
        { "MPD_HOST socket path", { "--mpd" }, { { "MPD_HOST", server.Socket() } } },
        { "abstract socket", { "--mpd", server.AbstractSocket() }, {} },
        { "MPD_HOST abstract socket", { "--mpd" }, { { "MPD_HOST", server.AbstractSocket() } } },
    };
    for (const auto& c : cases) {
        testsupport::SpawnOptions spawn;
        spawn.env = c.env;
        PlayerProgram program(c.arguments, spawn);
        ASSERT_TRUE(program.WaitUntilServing()) << c.name;
        EXPECT_TRUE(ShowsTheStandardQueue()) << c.name << ": " << program.Stderr();
    }
}

TEST_F(MpdProgramTest, AnMpdThatRefusesUsGetsOneLineWithTheHintAndTheBackOff)
{
    // Guests get no permissions, so a client can connect but its first request is refused. Both
    // cases reach MPD and fail after that, unlike an MPD that is down.
    MpdServer server(playertest::StandardSongs(), WithPassword());
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;

    const struct {
        const char* name;
        std::string address;
        // why is part of the reason MPD gives, looked for on stderr; shown is the end of the title
        // that a front end gets.
        const char* why;
        const char* shown;
    } cases[] = {
        { "no password", server.Socket(), "you don't have permission", " wants a password" },
        { "wrong password", "wrong-secret@" + server.Socket(), "incorrect password",
            " refused the password" },
    };
    for (const auto& c : cases) {
        const int before = server.ConnectionsOpened();
        // Taken before the player starts, and elapsed is read after the connections are counted.
        // The measured time thus covers all the counted tries, and a slow machine raises the
        // permitted number along with it.
        const auto start = std::chrono::steady_clock::now();
        PlayerProgram program({ "--mpd", c.address });
        ASSERT_TRUE(program.WaitUntilServing()) << c.name;
        ASSERT_TRUE(WaitUntil([&] { return !program.Stderr().empty(); }, 10s)) << c.name;
        // Long enough for a dozen tries at the floor, a handful with back-off.
        std::this_thread::sleep_for(2500ms);
        ExpectAway("MPD at " + server.Socket() + c.shown, c.name);
        const int connections = server.ConnectionsOpened() - before;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        // The lower bound matters as much as the upper one: a player that gave up after the first
        // refusal would also write just one line.
        EXPECT_GE(connections, 2) << c.name << ": it keeps trying";
        EXPECT_LE(connections, playertest::MostTriesIn(elapsed))
            << c.name << " in " << elapsed.count() << " µs";

        const auto lines = Lines(program.Stderr());
        ASSERT_EQ(lines.size(), 1u) << c.name << ":\n" << program.Stderr();
        EXPECT_TRUE(
            lines[0].starts_with("quorvant-player: MPD at " + server.Socket() + " refused us ("))
            << lines[0];
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("MPD_HOST=PASSWORD@HOST"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("wrong-secret"), std::string::npos) << lines[0];
    }
}

TEST_F(MpdProgramTest, ARefusedCommandIsAnsweredAsNotAllowedAndSaidOnce)
{
    // Guests may read but not control, so the player connects and mirrors the queue, and only its
    // commands are refused. The error is then B_NOT_ALLOWED, not the B_NO_INIT of a missing
    // connection.
    MpdServer server(playertest::StandardSongs(), WithPassword("read"));
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;
    const int before = server.ConnectionsOpened();
    PlayerProgram program({ "--mpd", server.Socket() });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    ASSERT_TRUE(ShowsTheStandardQueue()) << program.Stderr();

    for (uint32 what : { kTransportNext, kTransportPlay, kTransportNext })
        EXPECT_EQ(SendRequest(what, Target::Player).error, B_NOT_ALLOWED) << what;
    // The fourth refused command, and of another kind than the transport ones. Together they may
    // add only one line to stderr.
    EXPECT_EQ(SendRequest(B_EXECUTE_PROPERTY, Target::Entry, 1).error, B_NOT_ALLOWED);
    EXPECT_TRUE(ShowsTheStandardQueue());
    const auto lines = Lines(program.Stderr());
    ASSERT_EQ(lines.size(), 2u) << program.Stderr();
    EXPECT_EQ(lines[0], "quorvant-player: connected to MPD at " + server.Socket());
    EXPECT_TRUE(
        lines[1].starts_with("quorvant-player: MPD at " + server.Socket() + " refused a command ("))
        << lines[1];
    EXPECT_NE(lines[1].find("MPD_HOST=PASSWORD@HOST"), std::string::npos) << lines[1];
    EXPECT_EQ(server.ConnectionsOpened() - before, 1) << "a refused command keeps the connection";
}

TEST_F(MpdProgramTest, MirrorsAQueueTooLargeForOneAnswerFromMpd)
{
    // 1,200 songs with 8 KB of tags each: one plchanges answer of ~10 MB,
    // past MPD's default 8 MiB output buffer, after which MPD drops the
    // client and a player asking for it all at once never gets the queue.
    std::vector<playertest::Song> songs;
    for (int i = 0; i < 1200; i++) {
        char file[32];
        // 100 songs go into each folder, so number 1199 becomes d11/1199.flac. The zero padding
        // makes the order by name the same as the order by number, on which the expected titles
        // rely.
        std::snprintf(file, sizeof file, "d%02d/%04d.flac", i / 100, i);
        // The number at the start makes each title unique, so parts of the queue that arrive twice
        // or in the wrong place show up in the comparison.
        songs.push_back(
            { file, std::to_string(i) + " " + std::string(4000, 't'), std::string(4000, 'a') });
    }
    MpdServer server(songs);
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;
    std::vector<std::string> expected;
    for (const auto& song : songs)
        expected.push_back(playertest::ExpectedTitle(song));

    const int before = server.ConnectionsOpened();
    PlayerProgram program({ "--mpd", server.Socket() });
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    ASSERT_TRUE(WaitUntil(
        [] { return SendRequest(B_COUNT_PROPERTIES, Target::Entries).result == 1200; }, 30s))
        << program.Stderr();
    // Compared once, without waiting: when the count has reached 1200, the titles must be complete
    // too.
    EXPECT_EQ(playertest::FetchPlaylist(), expected);
    // One connection did it all: no drop, no reconnect.
    EXPECT_EQ(server.ConnectionsOpened() - before, 1);
    EXPECT_EQ(Lines(program.Stderr()),
        std::vector<std::string> { "quorvant-player: connected to MPD at " + server.Socket() });
}

// MPD_TIMEOUT bounds every call: below the 2 s command limit, a hung MPD
// shows as MPD lost after it, not as the command timing out.
TEST_F(MpdProgramTest, MpdTimeoutBoundsEveryCallToMpd)
{
    MpdServer server(playertest::StandardSongs());
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;
    // With "1" the call to MPD gives up before the command's own limit, so the player already
    // counts MPD as lost and answers B_NO_INIT. Unset, the command's limit comes first and the
    // answer is B_TIMED_OUT.
    const struct {
        const char* timeout;
        status_t error;
    } cases[] = {
        { "1", B_NO_INIT },
        { nullptr, B_TIMED_OUT },
    };
    for (const auto& c : cases) {
        testsupport::SpawnOptions spawn;
        // The variable is removed explicitly for the second case, since a value in the environment
        // of the test run could otherwise decide the result.
        if (c.timeout)
            spawn.env["MPD_TIMEOUT"] = c.timeout;
        else
            spawn.unsetEnv = { "MPD_TIMEOUT" };
        PlayerProgram program({ "--mpd", server.Socket() }, spawn);
        ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
        ASSERT_TRUE(ShowsTheStandardQueue());
        server.Pause();
        EXPECT_EQ(SendRequest(kTransportNext, Target::Player).error, c.error)
            << (c.timeout ? c.timeout : "unset");
        if (c.timeout) {
            EXPECT_TRUE(WaitUntil(
                [&] {
                    return program.Stderr().find("lost MPD at " + server.Socket() + ": Timeout")
                        != std::string::npos;
                },
                5s))
                << program.Stderr();
        }
        server.Continue();
        // The queue must show again in both cases, whether the player had given up the connection
        // or only the command.
        EXPECT_TRUE(ShowsTheStandardQueue()) << program.Stderr();
    }
}
