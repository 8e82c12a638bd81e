// Quitting is always possible: a send that waits forever on a peer that
// has stopped still returns once the application is asked to quit, from
// wherever it waits, and the sends after it fail at once.
#include "PeerFixture.h"

#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <ProcessProbes.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The asking child is the same program as the peer, run under this signature so that it can
// address the peer as another application.
constexpr const char* kAsker = "application/x-vnd.quorvant-test-asker";

}  // namespace

using Quitting = PeerFixture;

// Each case freezes the peer, starts a child that asks it, waits until the child is blocked, then
// signals the child. The child must end by itself within a second, with exit code 0 and a report
// that its send was cancelled; death by the signal would not pass.
TEST_F(Quitting, ATerminationSignalEndsAProgramWaitingOnAStoppedPeer)
{
    // Five cases of at most 10 s to block and 1 s to exit come to 55 s, well inside this limit.
    testsupport::Watchdog watchdog(120s, "quitting while a peer is stopped");
    struct Case {
        const char* where;
        int signal;
    } cases[] = {
        { "ready", SIGTERM },
        { "loop", SIGTERM },
        { "looper", SIGTERM },
        { "ready", SIGINT },
        { "looper", SIGINT },
    };
    int run = 0;
    for (const Case& c : cases) {
        std::string label = std::string(c.where) + " " + strsignal(c.signal);
        fPeer.Signal(SIGSTOP);
        // A file for each run, so an "asking" left by an earlier child cannot satisfy the wait
        // below.
        std::string out = fOutput.File("asker" + std::to_string(++run) + ".out");
        testsupport::SpawnOptions options;
        options.stdoutPath = out;
        testsupport::ChildProcess asker(
            { QUORVANT_TEST_PEER, kAsker, "--ask", kPeerSignature, c.where }, options);
        ASSERT_TRUE(asker.Started());
        // The word alone does not prove that the send is blocked yet, so every thread of the child
        // must be asleep as well.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                return testsupport::ReadFile(out).find("asking") != std::string::npos
                    && testsupport::AllThreadsAsleep(asker.Pid());
            },
            10s))
            << label << ": never waited on the stopped peer";
        asker.Signal(c.signal);
        auto exit = asker.Wait(1000ms);
        ASSERT_TRUE(exit.has_value()) << label << ": still running 1 s after the signal";
        EXPECT_EQ(testsupport::ChildProcess::ExitCode(*exit), 0) << label;
        EXPECT_NE(testsupport::ReadFile(out).find("gave up " + std::to_string(B_CANCELED)),
            std::string::npos)
            << label << ": " << testsupport::ReadFile(out);
        // Lets the peer run again before the next case stops it anew.
        fPeer.Signal(SIGCONT);
    }
}

namespace {

// Asks the stopped peer from ReadyToRun, on the thread that runs it.
class WaitingApp : public BApplication {
public:
    WaitingApp() : BApplication("application/x-vnd.quorvant-test-waiting", &status) {}

    void ReadyToRun() override
    {
        // Stored before `waiting` is set, so once the flag is seen the thread id is there to be
        // looked up.
        thread = gettid();
        waiting = true;
        BMessage reply;
        firstStatus = BMessenger(kPeerSignature).SendMessage(FourCC("what"), &reply);
        // Times the second send by itself; the first one includes the wait for Quit.
        bigtime_t start = system_time();
        laterStatus = BMessenger(kPeerSignature).SendMessage(FourCC("what"), &reply);
        laterTook = system_time() - start;
        oneWayStatus = BMessenger(kPeerSignature).SendMessage(FourCC("note"));
    }

    status_t status = B_OK;
    // These two are atomic because the quitting thread polls them during Run. The plain results
    // are read after Run has returned.
    std::atomic<pid_t> thread { 0 };
    std::atomic<bool> waiting { false };
    status_t firstStatus = B_OK;
    status_t laterStatus = B_OK;
    status_t oneWayStatus = B_OK;
    bigtime_t laterTook = 0;
};

}  // namespace

TEST_F(Quitting, QuitFromAnotherThreadEndsTheWaitAndLaterSendsFailAtOnce)
{
    testsupport::Watchdog watchdog(20s, "Quit while a send waits");
    fPeer.Signal(SIGSTOP);
    {
        WaitingApp app;
        ASSERT_EQ(app.status, B_OK);
        std::thread quitter([&app] {
            testsupport::WaitUntil(
                [&] {
                    std::string stat = testsupport::ReadFile(
                        "/proc/self/task/" + std::to_string(app.thread.load()) + "/stat");
                    // The thread's name stands in parentheses and may itself contain spaces or
                    // ')', so the last ')' is the one to trust. The state letter comes two
                    // characters later: in "7 (a) b) S 1" that is S, asleep.
                    size_t close = stat.rfind(')');
                    return app.waiting && close != std::string::npos && stat[close + 2] == 'S';
                },
                10s);
            // Called even if the wait above timed out, so that Run is still asked to end and the
            // test can report.
            app.Quit();
        });
        app.Run();
        quitter.join();
        EXPECT_EQ(app.firstStatus, B_CANCELED);
        EXPECT_EQ(app.laterStatus, B_CANCELED);
        // In microseconds, so the later send has a tenth of a second to fail.
        EXPECT_LT(app.laterTook, 100000);
        EXPECT_EQ(app.oneWayStatus, B_CANCELED);
    }
    fPeer.Signal(SIGCONT);
    // With the application gone, this process may send again.
    BMessage reply;
    // The cancelled state must end with the application, whose scope closed above. This send
    // reaches the resumed peer and gets its reply.
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(FourCC("what"), &reply), B_OK);
}
