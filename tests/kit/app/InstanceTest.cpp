// One process per signature: a second instance is refused, a socket left
// by a killed instance is taken over, and termination signals end the loop
// so main returns 0.
#include "PeerFixture.h"
#include "RawSocket.h"

#include <Message.h>
#include <Messenger.h>

#include <cstring>
#include <filesystem>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

using Instance = PeerFixture;

// Runs real peer processes against one signature and judges them by exit code, error output and
// whether a message still gets a reply. The fixture's peer is the first instance, and tests stop,
// kill or restart it to set up the socket state they need. Each wait is bounded and its result is
// asserted before the status is read, so a peer that hangs fails the test and no empty status is
// used.
TEST_F(Instance, SecondInstanceIsRefusedAndTheFirstKeepsServing)
{
    testsupport::Watchdog watchdog(20s, "second instance");
    testsupport::SpawnOptions options;
    options.stderrPath = fOutput.File("second.err");
    testsupport::ChildProcess second({ QUORVANT_TEST_PEER, kPeerSignature }, options);
    auto status = second.Wait(10s);
    ASSERT_TRUE(status.has_value()) << "the second instance kept running";
    EXPECT_EQ(testsupport::ChildProcess::ExitCode(*status), 1);
    EXPECT_NE(testsupport::ReadFile(fOutput.File("second.err")).find("already running"),
        std::string::npos);
    BMessage reply;
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
    EXPECT_TRUE(fPeer.Running());
}

TEST_F(Instance, SocketOfAKilledInstanceIsTakenOver)
{
    testsupport::Watchdog watchdog(20s, "stale socket");
    std::string path = rawsocket::SocketPath(fRuntime.Path(), kPeerSignature);
    // SIGKILL cannot be caught, so the peer gets no chance to remove its socket.
    fPeer.Stop(SIGKILL);
    struct stat info {};
    // Checks the premise: without a leftover file the restart below would prove nothing about
    // taking one over.
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << "a killed instance leaves its socket";
    StartPeer();
    BMessage reply;
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
}

TEST_F(Instance, SocketLeftByAnotherProgramIsTakenOver)
{
    testsupport::Watchdog watchdog(20s, "stale socket without lock");
    fPeer.Stop();
    // A socket file nobody listens on any more, with no lock held.
    std::string path = rawsocket::SocketPath(fRuntime.Path(), kPeerSignature);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and the copy stops one byte short, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding creates the file and closing the descriptor does not remove it. It would fail on an
    // existing file, so this also shows that the ordinary stop left no socket behind.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    StartPeer();
    BMessage reply;
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
}

TEST_F(Instance, TerminationSignalsEndTheLoopCleanly)
{
    testsupport::Watchdog watchdog(30s, "termination signals");
    for (int signal : { SIGTERM, SIGINT }) {
        pid_t pid = fPeer.Pid();
        ASSERT_EQ(kill(pid, signal), 0);
        auto status = fPeer.Wait(5s);
        ASSERT_TRUE(status.has_value()) << "signal " << signal << " did not end the loop";
        EXPECT_EQ(testsupport::ChildProcess::ExitCode(*status), 0) << signal;
        // The socket is gone with it, so senders fail at once, and its lock
        // too: a clean stop leaves nothing in the runtime directory.
        EXPECT_FALSE(BMessenger(kPeerSignature).IsValid());
        EXPECT_TRUE(std::filesystem::is_empty(fRuntime.Path())) << signal;
        StartPeer();
    }
}

TEST(InstanceStart, BadSignatureExitsWithAMessage)
{
    testsupport::Watchdog watchdog(20s, "bad signatures");
    testsupport::ScopedRuntimeDir runtime;
    testsupport::TempDir output;
    for (const char* signature : { "", "application/x_underscore", "/leading", "a b",
             "application/x-vnd.a-signature-far-too-long-to-fit-any-socket-name-here" }) {
        testsupport::SpawnOptions options;
        options.stderrPath = output.File("err");
        testsupport::ChildProcess child({ QUORVANT_TEST_PEER, signature }, options);
        auto status = child.Wait(10s);
        ASSERT_TRUE(status.has_value()) << signature;
        EXPECT_EQ(testsupport::ChildProcess::ExitCode(*status), 1) << signature;
    }
    const std::string err = testsupport::ReadFile(output.File("err"));
    // In the program's voice: its name first, not the signature it was given.
    EXPECT_EQ(err.rfind(std::filesystem::path(QUORVANT_TEST_PEER).filename().string() + ": ", 0),
        0u)
        << err;
    EXPECT_NE(err.find("not valid"), std::string::npos);
}
