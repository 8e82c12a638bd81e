// quorvant-player --mpd end to end: requests through the kit to the real
// program, a private MPD behind it that goes away, hangs, comes back late
// or wants a password.
#include "MpdServer.h"
#include "PlayerProgram.h"

#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace std::chrono_literals;
using namespace quorvant;
using playertest::MpdServer;
using playertest::PlayerProgram;
using playertest::SendRequest;
using playertest::Target;
using testsupport::WaitUntil;

namespace {

class MpdProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = MpdServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        for (const auto& song : playertest::StandardSongs())
            fTitles.push_back(playertest::ExpectedTitle(song));
    }

    bool ShowsTheStandardQueue()
    {
        return WaitUntil([this] { return playertest::FetchPlaylist() == fTitles; }, 10s);
    }

    static bool Refused(const playertest::Reply& reply)
    {
        return reply.sendStatus == B_OK && reply.error && !reply.result && !reply.title;
    }

    testsupport::ScopedRuntimeDir fRuntime;
    testsupport::Watchdog fWatchdog{90s, "MpdProgramTest"};
    std::vector<std::string> fTitles;
};

}  // namespace

TEST_F(MpdProgramTest, WaitsForAnMpdThatIsNotUpYet)
{
    MpdServer server(playertest::StandardSongs());
    PlayerProgram program({"--mpd", server.Socket()});
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    EXPECT_TRUE(Refused(SendRequest(B_COUNT_PROPERTIES, Target::Entries)));
    EXPECT_TRUE(Refused(SendRequest(B_GET_PROPERTY, Target::Entry, kCurrentEntryIndex)));
    EXPECT_TRUE(Refused(SendRequest(kTransportPlay, Target::Player)));

    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;
    EXPECT_TRUE(ShowsTheStandardQueue()) << program.Stderr();
    EXPECT_TRUE(program.Process().Running());
    const std::string errors = program.Stderr();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.find("cannot reach MPD at " + server.Socket()), std::string::npos) << errors;
    // One line for the outage, however many attempts it took.
    EXPECT_EQ(errors.find("cannot reach"), errors.rfind("cannot reach")) << errors;
}

TEST_F(MpdProgramTest, RecoversWhenMpdIsKilledAndRestartedMidSession)
{
    MpdServer server(playertest::StandardSongs());
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;
    PlayerProgram program({"--mpd", server.Socket()});
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    ASSERT_TRUE(ShowsTheStandardQueue());
    ASSERT_EQ(SendRequest(B_EXECUTE_PROPERTY, Target::Entry, 1).fieldCount, 0);

    server.Kill();
    // While MPD is away every request is answered, with nothing in it.
    ASSERT_TRUE(WaitUntil([] { return Refused(SendRequest(B_COUNT_PROPERTIES, Target::Entries)); }, 10s));
    EXPECT_TRUE(Refused(SendRequest(B_GET_PROPERTY, Target::Entry, 0)));
    EXPECT_TRUE(Refused(SendRequest(B_GET_PROPERTY, Target::Entry, kCurrentEntryIndex)));
    EXPECT_TRUE(Refused(SendRequest(B_EXECUTE_PROPERTY, Target::Entry, 0)));
    EXPECT_TRUE(Refused(SendRequest(B_DELETE_PROPERTY, Target::Entry, kCurrentEntryIndex)));
    EXPECT_TRUE(Refused(SendRequest(kTransportNext, Target::Player)));

    ASSERT_TRUE(server.Start(&problem)) << problem;
    ASSERT_TRUE(WaitUntil([] { return SendRequest(B_COUNT_PROPERTIES, Target::Entries).result.has_value(); }, 10s))
        << program.Stderr();
    if (SendRequest(B_COUNT_PROPERTIES, Target::Entries).result == 0) {
        ASSERT_EQ(server.Mpc({"-q", "add", "/"}), 0);   // the killed MPD kept no queue
    }
    EXPECT_TRUE(ShowsTheStandardQueue());
    EXPECT_EQ(SendRequest(B_EXECUTE_PROPERTY, Target::Entry, 3).fieldCount, 0);
    EXPECT_EQ(playertest::FetchCurrentTitle(), fTitles[3]);
    EXPECT_TRUE(program.Process().Running());
}

TEST_F(MpdProgramTest, AHungMpdNeverStopsTheAnswers)
{
    MpdServer server(playertest::StandardSongs());
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;
    PlayerProgram program({"--mpd", server.Socket()});
    ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
    ASSERT_TRUE(ShowsTheStandardQueue());

    server.Pause();
    const auto command = SendRequest(kTransportNext, Target::Player);
    EXPECT_EQ(command.error, B_TIMED_OUT);
    const auto count = SendRequest(B_COUNT_PROPERTIES, Target::Entries);
    EXPECT_EQ(count.sendStatus, B_OK);
    EXPECT_TRUE(count.result || count.error);

    server.Continue();
    EXPECT_TRUE(ShowsTheStandardQueue()) << program.Stderr();
    EXPECT_TRUE(WaitUntil([] { return SendRequest(kTransportStop, Target::Player).fieldCount == 0; }, 15s));
}

TEST_F(MpdProgramTest, LogsInWithAPasswordAndNeverPrintsIt)
{
    MpdServer::Options options;
    options.password = "hunter2";
    MpdServer server(playertest::StandardSongs(), options);
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;

    {
        PlayerProgram fromCommandLine({"--mpd", "hunter2@" + server.Socket()});
        ASSERT_TRUE(fromCommandLine.WaitUntilServing());
        EXPECT_TRUE(ShowsTheStandardQueue()) << fromCommandLine.Stderr();
    }
    {
        testsupport::SpawnOptions environment;
        environment.env["MPD_HOST"] = "hunter2@" + server.Socket();
        PlayerProgram fromEnvironment({"--mpd"}, environment);
        ASSERT_TRUE(fromEnvironment.WaitUntilServing());
        EXPECT_TRUE(ShowsTheStandardQueue()) << fromEnvironment.Stderr();
    }
    {
        PlayerProgram wrong({"--mpd", "wrong-secret@" + server.Socket()});
        ASSERT_TRUE(wrong.WaitUntilServing());
        EXPECT_TRUE(WaitUntil([&] { return !wrong.Stderr().empty(); }, 10s));
        EXPECT_TRUE(Refused(SendRequest(B_COUNT_PROPERTIES, Target::Entries)));
        EXPECT_EQ(wrong.Stderr().find("wrong-secret"), std::string::npos) << wrong.Stderr();
    }
}

TEST_F(MpdProgramTest, EndsCleanlyOnSIGTERMWhetherMpdIsUpOrNot)
{
    MpdServer server(playertest::StandardSongs());
    for (bool mpdUp : {false, true}) {
        std::string problem;
        if (mpdUp) {
            ASSERT_TRUE(server.Start(&problem)) << problem;
        }
        PlayerProgram program({"--mpd", server.Socket()});
        ASSERT_TRUE(program.WaitUntilServing()) << program.Stderr();
        if (mpdUp) {
            ASSERT_TRUE(ShowsTheStandardQueue());
        }
        const int status = program.Process().Stop(SIGTERM, 10000ms);
        EXPECT_EQ(testsupport::ChildProcess::ExitCode(status), 0) << (mpdUp ? "MPD up" : "MPD down");
    }
}

TEST_F(MpdProgramTest, FindsMpdByEveryKindOfAddress)
{
    MpdServer::Options options;
    options.tcp = true;
    options.abstract = true;
    MpdServer server(playertest::StandardSongs(), options);
    std::string problem;
    ASSERT_TRUE(server.Start(&problem)) << problem;
    const std::string port = std::to_string(server.TcpPort());

    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> env;
    } cases[] = {
        {"host and port", {"--mpd", "127.0.0.1:" + port}, {{"MPD_HOST", "/nowhere"}, {"MPD_PORT", "1"}}},
        {"MPD_HOST and MPD_PORT", {"--mpd"}, {{"MPD_HOST", "127.0.0.1"}, {"MPD_PORT", port}}},
        // As with mpc, a host without a port takes MPD_PORT.
        {"host, port from MPD_PORT", {"--mpd", "127.0.0.1"}, {{"MPD_PORT", port}}},
        {"socket path", {"--mpd", server.Socket()}, {{"MPD_HOST", "/nowhere"}}},
        {"MPD_HOST socket path", {"--mpd"}, {{"MPD_HOST", server.Socket()}}},
        {"abstract socket", {"--mpd", server.AbstractSocket()}, {}},
        {"MPD_HOST abstract socket", {"--mpd"}, {{"MPD_HOST", server.AbstractSocket()}}},
    };
    for (const auto& c : cases) {
        testsupport::SpawnOptions spawn;
        spawn.env = c.env;
        PlayerProgram program(c.arguments, spawn);
        ASSERT_TRUE(program.WaitUntilServing()) << c.name;
        EXPECT_TRUE(ShowsTheStandardQueue()) << c.name << ": " << program.Stderr();
    }
}
