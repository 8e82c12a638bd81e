// Many clients at once, some of them hostile: a crowd of idle connections
// cannot lock a new client out, a full table makes room without dropping a
// request it has not read, and clients that never read their replies do
// not hold up one that does.
#include "PeerFixture.h"
#include "RawSocket.h"

#include <Message.h>
#include <Messenger.h>
#include <ProcessProbes.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Sanitizers make every request several times dearer, on both sides.
#if defined(__SANITIZE_THREAD__)
constexpr bigtime_t kSlowdown = 16;
#elif defined(__SANITIZE_ADDRESS__)
constexpr bigtime_t kSlowdown = 8;
#else
constexpr bigtime_t kSlowdown = 1;
#endif

}  // namespace

class Crowd : public PeerFixture {
protected:
    void ExpectServed(int32 index, bigtime_t replyTimeout = 10000000)
    {
        BMessage request = EntryTitleRequest(index);
        BMessage reply;
        ASSERT_EQ(BMessenger(kPeerSignature)
                      .SendMessage(&request, &reply, B_INFINITE_TIMEOUT, replyTimeout),
            B_OK);
        EXPECT_TRUE(reply.HasField("title"));
    }
    std::string Path() const { return rawsocket::SocketPath(fRuntime.Path(), kPeerSignature); }
};

TEST_F(Crowd, TenThousandIdleConnectionsDoNotLockOutANewClient)
{
    testsupport::Watchdog watchdog(120s, "ten thousand connections");
    if (!testsupport::RaiseDescriptorLimit(10200))
        GTEST_SKIP() << "cannot hold 10,000 descriptors here";
    testsupport::HeldDescriptors held;
    for (int i = 0; i < 10000; i++) {
        int fd = rawsocket::Connect(Path());
        ASSERT_GE(fd, 0) << "connection " << i << ": " << strerror(errno);
        held.fds.push_back(fd);
    }
    ExpectServed(1);
    ExpectServed(2);
    EXPECT_TRUE(fPeer.Running());
}

TEST_F(Crowd, AFullTableMakesRoomWithoutDroppingAnUnreadRequest)
{
    testsupport::Watchdog watchdog(60s, "full table with an unread request");
    testsupport::HeldDescriptors held;
    // The oldest connection, later the first choice to make room.
    int waiting = rawsocket::Connect(Path());
    ASSERT_GE(waiting, 0);
    held.fds.push_back(waiting);
    for (int i = 0; i < 126; i++) {
        held.fds.push_back(rawsocket::Connect(Path()));
        ASSERT_GE(held.fds.back(), 0);
    }
    // The 128th keeps the peer busy while the rest happens.
    BMessage slow(kPeerSlow);
    slow.AddInt64("usec", 300000);
    int busy = rawsocket::Connect(Path());
    ASSERT_GE(busy, 0);
    held.fds.push_back(busy);
    ASSERT_TRUE(rawsocket::WriteAll(busy, rawsocket::Frame(slow, 1, rawsocket::kWantsReply)));
    ASSERT_TRUE(WaitForSlowRequests(1));
    // A newcomer first, so the peer accepts it (and must make room) before
    // it reads the request the oldest connection sends next.
    held.fds.push_back(rawsocket::Connect(Path()));
    ASSERT_TRUE(rawsocket::WriteAll(waiting,
        rawsocket::Frame(EntryTitleRequest(6), 9, rawsocket::kWantsReply)));
    for (int i = 0; i < 20; i++) {
        held.fds.push_back(rawsocket::Connect(Path()));
        ASSERT_GE(held.fds.back(), 0);
    }
    pollfd entry { waiting, POLLIN, 0 };
    ASSERT_EQ(poll(&entry, 1, 10000), 1);
    std::string frame;
    ASSERT_TRUE(rawsocket::ReadFrame(waiting, &frame)) << "closed without an answer";
    BMessage reply;
    ASSERT_EQ(reply.Unflatten(frame.data() + 12, ssize_t(frame.size() - 12)), B_OK);
    EXPECT_TRUE(reply.HasField("title"));
    ExpectServed(1);
}

TEST_F(Crowd, ATableFullOfUnreadRepliesStillTakesANewClient)
{
    testsupport::Watchdog watchdog(60s, "full table of unread replies");
    // Every place taken by a client that asked for more than its socket
    // holds and reads none of it, so each has replies queued.
    BMessage bulk(kPeerBulk);
    bulk.AddInt32("bytes", 600000);
    std::string frame = rawsocket::Frame(bulk, 1, rawsocket::kWantsReply);
    testsupport::HeldDescriptors held;
    for (int i = 0; i < 128; i++) {
        held.fds.push_back(rawsocket::Connect(Path()));
        ASSERT_GE(held.fds.back(), 0);
        ASSERT_TRUE(rawsocket::WriteAll(held.fds.back(), frame));
    }
    ExpectServed(1);
    EXPECT_TRUE(fPeer.Running());
}

TEST_F(Crowd, ClientsThatNeverReadDoNotHoldUpOneThatDoes)
{
    testsupport::Watchdog watchdog(120s, "clients that never read");
    std::string burst;
    for (int i = 0; i < 64; i++)
        burst += rawsocket::Frame(EntryTitleRequest(i), uint32(i + 1), rawsocket::kWantsReply);
    // The well-behaved client is connected before the others come, as the
    // front end is to its player.
    ExpectServed(0);
    testsupport::HeldDescriptors held;
    for (int i = 0; i < 100; i++) {
        held.fds.push_back(rawsocket::Connect(Path()));
        ASSERT_GE(held.fds.back(), 0);
    }
    // One thread keeps every such client's socket full of requests.
    std::atomic<bool> stop { false };
    std::atomic<size_t> bursts { 0 };
    std::thread flooder([&] {
        std::vector<size_t> offsets(held.fds.size(), 0);
        while (!stop) {
            bool wrote = false;
            for (size_t c = 0; c < held.fds.size(); c++) {
                ssize_t sent = send(held.fds[c], burst.data() + offsets[c],
                    burst.size() - offsets[c], MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent <= 0)
                    continue;
                wrote = true;
                offsets[c] = (offsets[c] + size_t(sent)) % burst.size();
                bursts++;
            }
            if (!wrote)
                std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return bursts >= 1000; }, 20s));
    // Requests back to back for two seconds, long enough for the flooders'
    // replies to fill their sockets. A reply write that waited for room
    // would take a second for each of them; here nine in ten requests must
    // be answered within 50 ms and none may wait a second (the slack is for
    // a loaded machine's scheduling, not for the server).
    std::vector<bigtime_t> took;
    for (auto end = std::chrono::steady_clock::now() + 2s;
         std::chrono::steady_clock::now() < end;) {
        bigtime_t start = system_time();
        ExpectServed(int32(took.size()), 1000000);
        if (HasFatalFailure())
            break;
        took.push_back(system_time() - start);
    }
    size_t quick = size_t(std::count_if(took.begin(), took.end(),
        [](bigtime_t t) { return t <= 50000 * kSlowdown; }));
    EXPECT_GE(quick * 10, took.size() * 9) << quick << " of " << took.size() << " within 50 ms";
    stop = true;
    flooder.join();
    EXPECT_TRUE(fPeer.Running());
}

// A client in the middle of a series of requests (a playlist rebuild) owes
// nothing between two of them, yet it is the one connection worth keeping:
// a full table of clients that leave their replies unread, and newcomers
// that keep arriving, make room among those instead.
TEST_F(Crowd, AWorkingClientKeepsItsPlaceWhileNewcomersMakeRoom)
{
    testsupport::Watchdog watchdog(120s, "a working client among non-readers");
    // More than a socket holds, so the answer waits in the peer's queue.
    BMessage bulk(kPeerBulk);
    bulk.AddInt32("bytes", 300000);
    const std::string burst = rawsocket::Frame(bulk, 1, rawsocket::kWantsReply);
    std::atomic<bool> stop { false };
    std::atomic<int> served { 0 };
    std::atomic<status_t> failure { B_OK };
    std::thread worker([&] {
        while (!stop && failure == B_OK) {
            BMessage request = EntryTitleRequest(served % 1000);
            BMessage reply;
            const status_t status
                = BMessenger(kPeerSignature)
                      .SendMessage(&request, &reply, B_INFINITE_TIMEOUT, 10000000 * kSlowdown);
            if (status != B_OK)
                failure = status;
            else
                served++;
        }
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return served > 0; }, 10s));
    testsupport::HeldDescriptors held;
    // 127 to fill the table beside the worker, then as many again, each of
    // which takes the place of another.
    for (int i = 0; i < 254 && failure == B_OK; i++) {
        held.fds.push_back(rawsocket::Connect(Path()));
        ASSERT_GE(held.fds.back(), 0);
        ASSERT_TRUE(rawsocket::WriteAll(held.fds.back(), burst));
        // Room is made when the peer accepts, once it has served the ones before.
        const int before = served;
        ASSERT_TRUE(testsupport::WaitUntil([&] { return served > before || failure != B_OK; },
            10s * kSlowdown));
    }
    stop = true;
    worker.join();
    EXPECT_EQ(failure.load(), B_OK)
        << "the working client lost its connection after " << served.load() << " answers";
    EXPECT_TRUE(fPeer.Running());
}
