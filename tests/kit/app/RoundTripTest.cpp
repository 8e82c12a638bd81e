// Requests between two processes: replies, one-way sends and the ways a
// request can fail.
#include "PeerFixture.h"
#include "RawSocket.h"

#include <Message.h>
#include <Messenger.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Decodes a little-endian 32-bit value by folding from the last byte down: 78 56 34 12 becomes
// 0x12345678. There is no length check, so bytes must hold at least at + 4 of them; the callers
// below pass whole frames and read the serial at 4 and the flags at 8.
uint32 U32At(const std::string& bytes, size_t at)
{
    uint32 value = 0;
    // The uchar cast matters where char is signed: without it a byte such as 0xff would widen to
    // 0xffffffff and overwrite the higher bytes already gathered.
    for (int i = 3; i >= 0; i--)
        value = (value << 8) | uchar(bytes[at + size_t(i)]);
    return value;
}

}  // namespace

using RoundTrip = PeerFixture;

// Needs no peer process: a thread of this process plays the server, so the test controls the
// serial and flags of each answer.
TEST(Reply, OnlyTheAnswerToThisRequestIsTaken)
{
    testsupport::Watchdog watchdog(20s, "replies from a server written by hand");
    testsupport::ScopedRuntimeDir runtime;
    constexpr const char* kLiar = "application/x-vnd.quorvant-test-liar";
    // The server answers each request with `serialShift` added to its
    // serial and `flags` in the envelope; only the true answer may be taken.
    struct Case {
        const char* what;
        // Added modulo 2^32, so uint32(-1) turns serial 7 into 6.
        uint32 serialShift;
        uint32 flags;
        status_t expected;
    } cases[] = {
        { "the right serial", 0, rawsocket::kIsReply, B_OK },
        { "the serial before", uint32(-1), rawsocket::kIsReply, B_BAD_REPLY },
        { "the serial after", 1, rawsocket::kIsReply, B_BAD_REPLY },
        { "not marked as a reply", 0, 0, B_BAD_REPLY },
    };
    for (const Case& c : cases) {
        std::string path = rawsocket::SocketPath(runtime.Path(), kLiar);
        // Closing a listener leaves its socket file in place, and bind fails on a path that
        // exists, so the file of the previous case has to go first.
        unlink(path.c_str());
        // Listening starts before the request is sent, so the client can connect even if the
        // server thread has not reached accept yet. The assertion below comes before the thread
        // exists because returning with an unjoined std::thread would terminate the process.
        int listener = rawsocket::Listen(path);
        ASSERT_GE(listener, 0);
        std::thread server([&] {
            int fd = accept(listener, nullptr, nullptr);
            std::string frame;
            // Control frames (the ring offer) are skipped: this server
            // keeps to the socket.
            while (fd >= 0 && rawsocket::ReadFrame(fd, &frame)) {
                // Reading a frame that wants no reply must not use up the single answer this
                // server gives.
                if ((U32At(frame, 8) & rawsocket::kWantsReply) == 0)
                    continue;
                // The title marks this answer, so the check after the send can tell whether a
                // refused answer still leaked into the caller's reply.
                BMessage answer(B_REPLY);
                answer.AddString("title", "an answer");
                rawsocket::WriteAll(fd,
                    rawsocket::Frame(answer, U32At(frame, 4) + c.serialShift, c.flags));
                break;
            }
            if (fd >= 0)
                close(fd);
        });
        BMessage request = EntryTitleRequest(1);
        BMessage reply;
        // From here to the join only EXPECT is used: a failed check must not return while the
        // thread still holds references to listener, c and path's scope.
        EXPECT_EQ(BMessenger(kLiar).SendMessage(&request, &reply), c.expected) << c.what;
        EXPECT_EQ(reply.HasField("title"), c.expected == B_OK) << c.what;
        // Joined before listener is closed, since accept may still be using that descriptor.
        server.join();
        close(listener);
    }
}

// An older or stricter server that closes the connection when it is offered
// the ring: the client offers it once, then stays on the socket with it.
TEST(Reply, APeerThatClosesOnTheRingOfferIsServedOverTheSocket)
{
    testsupport::Watchdog watchdog(20s, "a server that refuses the ring");
    testsupport::ScopedRuntimeDir runtime;
    constexpr const char* kStrict = "application/x-vnd.quorvant-test-strict";
    constexpr uint32 kRingOffer = 1u << 2;
    const std::string path = rawsocket::SocketPath(runtime.Path(), kStrict);
    const int listener = rawsocket::Listen(path);
    ASSERT_GE(listener, 0);
    std::atomic<int> connections { 0 };
    std::atomic<int> offers { 0 };
    std::atomic<bool> stop { false };
    std::thread server([&] {
        while (!stop) {
            pollfd entry { listener, POLLIN, 0 };
            if (poll(&entry, 1, 20) != 1)
                continue;
            const int fd = accept(listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            connections++;
            std::string frame;
            // The client keeps its connection: look at stop between frames.
            auto readable = [&] {
                for (pollfd data { fd, POLLIN, 0 }; !stop; data.revents = 0) {
                    if (poll(&data, 1, 20) == 1)
                        return true;
                }
                return false;
            };
            while (readable() && rawsocket::ReadFrame(fd, &frame)) {
                const uint32 flags = U32At(frame, 8);
                if ((flags & kRingOffer) != 0) {
                    offers++;
                    break;
                }
                if ((flags & rawsocket::kWantsReply) == 0)
                    continue;
                BMessage answer(B_REPLY);
                answer.AddString("title", "over the socket");
                rawsocket::WriteAll(fd,
                    rawsocket::Frame(answer, U32At(frame, 4), rawsocket::kIsReply));
            }
            close(fd);
        }
    });
    const BMessenger strict(kStrict);
    BMessage request = EntryTitleRequest(1);
    BMessage reply;
    // The first request went out behind the offer and may have been read:
    // it fails rather than going again.
    const status_t first = strict.SendMessage(&request, &reply);
    if (first != B_OK) {
        EXPECT_EQ(first, B_IO_ERROR);
    }
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(strict.SendMessage(&request, &reply), B_OK) << "request " << i;
        EXPECT_TRUE(reply.HasField("title"));
    }
    EXPECT_LE(offers.load(), 1);
    EXPECT_LE(connections.load(), offers.load() + 1);
    stop = true;
    server.join();
    close(listener);
}

TEST_F(RoundTrip, ReplyCarriesTheIndexFromTheSpecifier)
{
    testsupport::Watchdog watchdog(20s, "entry title round trips");
    // The negative and the large index show that the specifier's value crosses unchanged, sign
    // included: -2 must come back as "Entry -2 of Playlist".
    for (int32 index : { 0, 7, -2, 9999 }) {
        BMessage request = EntryTitleRequest(index);
        BMessage reply;
        ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_OK);
        const char* title = nullptr;
        ASSERT_EQ(reply.FindString("title", &title), B_OK) << index;
        EXPECT_EQ(std::string(title), "Entry " + std::to_string(index) + " of Playlist");
        EXPECT_EQ(reply.what, B_REPLY);
        EXPECT_TRUE(reply.IsReply());
    }
}

TEST_F(RoundTrip, NobodyServingFailsAtOnceWithAnEmptyReply)
{
    testsupport::Watchdog watchdog(10s, "send to an absent signature");
    // Two ways to be absent: a signature with no server at all, then the fixture's own peer after
    // it has been stopped. The order matters, as the peer stays down after the second round.
    for (const char* signature : { "application/x-vnd.nobody-here", kPeerSignature }) {
        if (signature == kPeerSignature) {
            fPeer.Stop();
        }
        BMessage request = EntryTitleRequest(1);
        // Filled beforehand so that the checks for an empty reply and a zero what prove the failed
        // send cleared it, rather than finding it untouched.
        BMessage reply(FourCC("full"));
        reply.AddString("title", "stale");
        bigtime_t start = system_time();
        // With both timeouts infinite, only noticing the missing receiver can end the call; times
        // are in microseconds, so the limit below is one second.
        status_t status = BMessenger(signature).SendMessage(&request, &reply, B_INFINITE_TIMEOUT,
            B_INFINITE_TIMEOUT);
        EXPECT_EQ(status, B_BAD_PORT_ID) << signature;
        EXPECT_LT(system_time() - start, 1000000) << "must not wait";
        EXPECT_TRUE(reply.IsEmpty());
        EXPECT_EQ(reply.what, 0u);
        EXPECT_FALSE(BMessenger(signature).IsValid());
    }
}

TEST_F(RoundTrip, AReplyTooLargeToSendCanBeAnsweredAgain)
{
    testsupport::Watchdog watchdog(10s, "oversized reply");
    BMessage request(kPeerHuge);
    BMessage reply;
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_OK);
    // Starts as B_OK, which differs from the expected error, so the value compared below can only
    // come from the reply.
    int32 sent = B_OK;
    ASSERT_EQ(reply.FindInt32("sent", &sent), B_OK);
    EXPECT_EQ(sent, B_MESSAGE_TOO_LARGE);
    EXPECT_FALSE(reply.HasField("title"));
}

TEST_F(RoundTrip, UnansweredRequestGetsNoReply)
{
    testsupport::Watchdog watchdog(10s, "unanswered request");
    BMessage request(kPeerDrop);
    BMessage reply;
    // B_OK here says only that the exchange completed. That nobody answered shows in reply.what,
    // so a caller has to check both.
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_OK);
    EXPECT_EQ(reply.what, B_NO_REPLY);
    // A code the peer does not handle gets the kit's default answer.
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(FourCC("what"), &reply), B_OK);
    EXPECT_EQ(reply.what, B_MESSAGE_NOT_UNDERSTOOD);
}

TEST_F(RoundTrip, ReceiverDyingMidRequestIsAnErrorAtOnce)
{
    testsupport::Watchdog watchdog(10s, "receiver exits mid-request");
    BMessage request(kPeerExit);
    BMessage reply;
    status_t status = BMessenger(kPeerSignature).SendMessage(&request, &reply);
    // Error codes are negative. Which one arrives is left open, except that it must not be a
    // timeout: the loss of the receiver itself has to end the wait.
    EXPECT_LT(status, 0);
    EXPECT_NE(status, B_TIMED_OUT);
    EXPECT_TRUE(reply.IsEmpty());
    auto exit = fPeer.Wait(5s);
    ASSERT_TRUE(exit.has_value());
    // The exit code shows that the peer left through its own exit path and did not crash or get
    // killed by a signal.
    EXPECT_EQ(testsupport::ChildProcess::ExitCode(*exit), 3);
}

TEST_F(RoundTrip, ReceiverKilledMidRequestIsAnErrorAtOnce)
{
    testsupport::Watchdog watchdog(10s, "receiver killed mid-request");
    // A first request, so that with shared memory on this one waits on the ring.
    BMessage warmUp = EntryTitleRequest(0);
    BMessage first;
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&warmUp, &first), B_OK);
    pid_t pid = fPeer.Pid();
    // Killed only once it has the request in hand.
    std::thread killer([this, pid] {
        // If the request is never seen, nothing is killed and the send ends after the peer's
        // delay, so the test fails on its checks.
        if (WaitForSlowRequests(1))
            kill(pid, SIGKILL);
    });
    BMessage request(kPeerSlow);
    // Five seconds of work against the two-second limit below: a sender that sat out the handler
    // instead of noticing the death would be caught.
    request.AddInt64("usec", 5000000);
    BMessage reply;
    bigtime_t start = system_time();
    status_t status = BMessenger(kPeerSignature).SendMessage(&request, &reply);
    killer.join();
    EXPECT_EQ(status, B_IO_ERROR);
    EXPECT_LT(system_time() - start, 2000000);
    EXPECT_TRUE(reply.IsEmpty());
}

TEST_F(RoundTrip, OneWaySendsArriveInOrder)
{
    testsupport::Watchdog watchdog(20s, "one-way sends");
    constexpr int32 kCount = 500;
    for (int32 n = 0; n < kCount; n++) {
        BMessage note(kPeerNote);
        note.AddInt32("n", n);
        ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&note), B_OK);
    }
    BMessage reply;
    // Sent by the same thread after the notes, so it follows them in order and its answer can list
    // all of them.
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
    int32 count = 0;
    reply.GetInfo("n", nullptr, &count);
    ASSERT_EQ(count, kCount);
    for (int32 n = 0; n < kCount; n++) {
        // No note carries -1, so a lookup that fails cannot pass for a match.
        int32 value = -1;
        reply.FindInt32("n", n, &value);
        ASSERT_EQ(value, n);
    }
}

TEST_F(RoundTrip, EverythingAClientSentBeforeLeavingIsHandled)
{
    testsupport::Watchdog watchdog(20s, "one-way sends from a client that left");
    // More frames than one round serves, written at once, then the end of
    // the stream right behind them.
    constexpr int32 kCount = 100;
    std::string burst;
    for (int32 n = 0; n < kCount; n++) {
        BMessage note(kPeerNote);
        note.AddInt32("n", n);
        // Flags of 0 ask for no reply, so this client has nothing to wait for before it closes.
        burst += rawsocket::Frame(note, uint32(n + 1), 0);
    }
    int fd = rawsocket::Connect(rawsocket::SocketPath(fRuntime.Path(), kPeerSignature));
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(rawsocket::WriteAll(fd, burst));
    close(fd);
    int32 seen = 0;
    // The count is asked for over a different connection, which has no fixed order relative to the
    // burst, so it is polled until all 100 notes show. A failed poll leaves seen as it was and is
    // tried again.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            BMessage reply;
            BMessenger(kPeerSignature).SendMessage(B_COUNT_PROPERTIES, &reply);
            reply.FindInt32("result", &seen);
            return seen == kCount;
        },
        5s))
        << seen << " of " << kCount << " handled";
}

TEST_F(RoundTrip, AfterAReplyTimeoutNothingIsSentUntilTheLateReply)
{
    testsupport::Watchdog watchdog(20s, "reply timeout");
    BMessage slow(kPeerSlow);
    slow.AddInt64("usec", 300000);
    BMessage reply;
    bigtime_t start = system_time();
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(&slow, &reply, B_INFINITE_TIMEOUT, 50000),
        B_TIMED_OUT);
    EXPECT_GE(system_time() - start, 50000);
    EXPECT_TRUE(reply.IsEmpty());
    // While the peer owes the late reply, requests and notes fail without
    // going out: the note below never reaches it.
    BMessage note(kPeerNote);
    note.AddInt32("n", 7);
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(&note), B_TIMED_OUT);
    BMessage request = EntryTitleRequest(5);
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_TIMED_OUT);
    EXPECT_TRUE(reply.IsEmpty());
    // Once it has answered, the next request gets its own answer, not the
    // late one, on the same connection.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return BMessenger(kPeerSignature).SendMessage(&request, &reply) == B_OK; }, 10s));
    const char* title = nullptr;
    ASSERT_EQ(reply.FindString("title", &title), B_OK);
    EXPECT_STREQ(title, "Entry 5 of Playlist");
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
    EXPECT_FALSE(reply.HasField("n")) << "a note went out while the late reply was owed";
}

TEST_F(RoundTrip, MessengersShareOneConnection)
{
    testsupport::Watchdog watchdog(20s, "connection reuse");
    // Listing the directory opens a descriptor of its own, which is counted too; it appears in
    // both counts and cancels out.
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
            std::filesystem::directory_iterator());
    };
    BMessage reply;
    // Opens the connection before the baseline is read. Each pass below builds a new BMessenger,
    // so one leaked descriptor per send would raise the count by 200.
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
    auto before = openDescriptors();
    for (int i = 0; i < 200; i++) {
        BMessage request = EntryTitleRequest(i);
        ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_OK);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(RoundTrip, ARestartedReceiverIsReachedAgain)
{
    testsupport::Watchdog watchdog(30s, "receiver restart");
    BMessage reply;
    // Leaves this thread with a connection to the first peer; without it the send after the
    // restart would simply open its first one and test nothing.
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
    fPeer.Stop();
    StartPeer();
    // The cached connection is dead; the send goes out again on a new one.
    BMessage request = EntryTitleRequest(3);
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_OK);
    const char* title = nullptr;
    EXPECT_EQ(reply.FindString("title", &title), B_OK);
}

TEST_F(RoundTrip, EachThreadHasItsOwnConnection)
{
    testsupport::Watchdog watchdog(30s, "threads sending at once");
    // Every thread keeps its own connection, so replies never cross.
    std::atomic<int> answered { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        // t is copied because the loop changes it while the threads run. The index ranges do not
        // overlap (thread 2 asks for 2000 to 2049), so a reply that went to the wrong thread has
        // the wrong title and is not counted.
        threads.emplace_back([t, &answered] {
            for (int i = 0; i < 50; i++) {
                BMessage request = EntryTitleRequest(t * 1000 + i);
                BMessage reply;
                const char* title = nullptr;
                if (BMessenger(kPeerSignature).SendMessage(&request, &reply) == B_OK
                    && reply.FindString("title", &title) == B_OK
                    && std::string(title)
                        == "Entry " + std::to_string(t * 1000 + i) + " of Playlist")
                    answered++;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(answered.load(), 200);
}

TEST_F(RoundTrip, DeliveryTimeoutWhenTheReceiverStopsReading)
{
    testsupport::Watchdog watchdog(30s, "delivery timeout");
    // Another thread keeps the peer busy; meanwhile large one-way messages
    // fill the socket until a send cannot be delivered in time.
    std::thread busy([] {
        BMessage slow(kPeerSlow);
        slow.AddInt64("usec", 1500000);
        BMessage reply;
        BMessenger(kPeerSignature).SendMessage(&slow, &reply);
    });
    ASSERT_TRUE(WaitForSlowRequests(1));
    BMessage big(kPeerNote);
    // 512 KiB each, and at most 64 of them, so up to 32 MiB is offered before the loop gives up on
    // filling the socket.
    big.AddString("pad", std::string(512 * 1024, 'x'));
    // A typed null pointer picks the overload without a reply message; a bare nullptr would fit
    // both BHandler* and BMessage*.
    BHandler* noReplyHandler = nullptr;
    status_t status = B_OK;
    bigtime_t start = system_time();
    for (int i = 0; i < 64 && status == B_OK; i++)
        status = BMessenger(kPeerSignature).SendMessage(&big, noReplyHandler, 100000);
    EXPECT_EQ(status, B_TIMED_OUT);
    // The peer is busy for 1.5 s, so ending within 1.4 s means the 100 ms delivery timeout stopped
    // the send, not the peer reading again.
    EXPECT_LT(system_time() - start, 1400000) << "gave up only when the peer read again";
    busy.join();
    // The cut-off frame cost only that connection.
    BMessage reply;
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
}

TEST_F(RoundTrip, ReplyToASenderThatLeftDoesNotHurtTheReceiver)
{
    testsupport::Watchdog watchdog(20s, "reply to a closed connection");
    // The request is written by hand so the sender can vanish before the
    // answer: the receiver's write then finds no reader (EPIPE, not SIGPIPE).
    BMessage slow(kPeerSlow);
    slow.AddInt64("usec", 100000);
    for (int i = 0; i < 3; i++) {
        int fd = rawsocket::Connect(rawsocket::SocketPath(fRuntime.Path(), kPeerSignature));
        ASSERT_GE(fd, 0);
        // kWantsReply makes the peer attempt an answer 100 ms later, long after the close below.
        // The same serial can serve each round because each uses a new connection.
        ASSERT_TRUE(rawsocket::WriteAll(fd, rawsocket::Frame(slow, 7, rawsocket::kWantsReply)));
        close(fd);
    }
    // The peer handles one message at a time: once the third has begun,
    // the request below is answered only after all three replies were tried.
    ASSERT_TRUE(WaitForSlowRequests(3));
    BMessage reply;
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
    // An unhandled SIGPIPE would have ended the process, so a peer still running confirms the
    // failed writes came back as errors.
    EXPECT_TRUE(fPeer.Running());
}
