// What a peer sends cannot take an application down: a bad frame closes
// that one connection and everyone else is still served.
#include "PeerFixture.h"
#include "RawSocket.h"

#include <Message.h>
#include <Messenger.h>

#include <atomic>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::string U32(uint32 value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; i++)
        bytes[size_t(i)] = char(value >> (8 * i));
    return bytes;
}

std::string TitleRequestFrame()
{
    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier("Entry", 1);
    request.AddSpecifier("Playlist");
    return rawsocket::Frame(request, 1, rawsocket::kWantsReply);
}

}  // namespace

class MalformedFrame : public PeerFixture {
protected:
    void ExpectStillServing()
    {
        BMessage request(B_GET_PROPERTY);
        request.AddSpecifier("Entry", 4);
        request.AddSpecifier("Playlist");
        BMessage reply;
        ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_OK);
        const char* title = nullptr;
        EXPECT_EQ(reply.FindString("title", &title), B_OK);
        EXPECT_TRUE(fPeer.Running());
    }

    std::string Path() const { return rawsocket::SocketPath(fRuntime.Path(), kPeerSignature); }
};

TEST_F(MalformedFrame, BadFramesCloseOnlyTheirConnection)
{
    testsupport::Watchdog watchdog(30s, "malformed frames");
    std::string good = TitleRequestFrame();
    std::string badMessage = good;
    badMessage[12] = 'X';  // the message's magic
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "garbage", std::string(64, '\xa5') },
        { "length below the envelope", U32(4) + U32(1) + U32(0) },
        { "oversized length", U32((1u << 20) + 1) + U32(1) + U32(1) },
        { "huge length", U32(0xffffffff) + U32(1) + U32(1) },
        // Bits 2-4 are the control frames (ring offer, acknowledgement,
        // doorbell); bit 5 is nothing.
        { "unknown flag", U32(8) + U32(1) + U32(1u << 5) },
        { "ring acknowledgement sent to a server", U32(8) + U32(1) + U32(1u << 3) },
        { "ring offer with a body", U32(9) + U32(1) + U32(1u << 2) + std::string(1, '\0') },
        { "two control flags at once", U32(8) + U32(1) + U32((1u << 2) | (1u << 4)) },
        { "reply and wants-reply at once", U32(8) + U32(1) + U32(3) },
        { "a reply sent to a server", rawsocket::Frame(BMessage(B_REPLY), 1, rawsocket::kIsReply) },
        { "damaged message", badMessage },
        { "good frame then garbage", good + std::string(12, '\xff') },
    };
    for (const Case& c : cases) {
        int fd = rawsocket::Connect(Path());
        ASSERT_GE(fd, 0) << c.what;
        ASSERT_TRUE(rawsocket::WriteAll(fd, c.bytes)) << c.what;
        EXPECT_TRUE(rawsocket::ClosedByPeer(fd, 5000)) << c.what << ": connection left open";
        close(fd);
        ExpectStillServing();
    }
}

TEST_F(MalformedFrame, TruncatedFrameDoesNotHoldUpOthers)
{
    testsupport::Watchdog watchdog(30s, "truncated frames");
    std::string good = TitleRequestFrame();
    // A client that stops half-way through a frame and stays connected.
    int stalled = rawsocket::Connect(Path());
    ASSERT_GE(stalled, 0);
    ASSERT_TRUE(rawsocket::WriteAll(stalled, good.substr(0, good.size() / 2)));
    ExpectStillServing();
    // Finishing the frame later still gets it answered.
    ASSERT_TRUE(rawsocket::WriteAll(stalled, good.substr(good.size() / 2)));
    EXPECT_FALSE(rawsocket::ClosedByPeer(stalled, 200)) << "a complete frame is fine";
    close(stalled);

    // Cut off at every length, then the client goes away.
    for (size_t size = 1; size < good.size(); size += 7) {
        int fd = rawsocket::Connect(Path());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(rawsocket::WriteAll(fd, good.substr(0, size)));
        close(fd);
    }
    ExpectStillServing();
}

TEST_F(MalformedFrame, LargestFrameIsServedAndOneMoreByteIsRefused)
{
    testsupport::Watchdog watchdog(30s, "frame size limit");
    // A string that makes the frame's length field exactly the limit.
    BMessage probe(B_GET_PROPERTY);
    probe.AddString("pad", "");
    size_t overhead = probe.Flatten().size() + 8;
    BMessage largest(FourCC("what"));
    largest.AddString("pad", std::string((1u << 20) - overhead, 'x'));
    BMessage reply;
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(&largest, &reply), B_OK);
    EXPECT_EQ(reply.what, B_MESSAGE_NOT_UNDERSTOOD);

    BMessage tooLarge(FourCC("what"));
    tooLarge.AddString("pad", std::string((1u << 20) - overhead + 1, 'x'));
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(&tooLarge, &reply), B_MESSAGE_TOO_LARGE);
    EXPECT_TRUE(reply.IsEmpty());
    ExpectStillServing();
}

TEST_F(MalformedFrame, AFloodingClientDoesNotStarveOthers)
{
    testsupport::Watchdog watchdog(60s, "flooding client");
    // A client that writes one-way messages faster than they can be handled
    // (each takes the receiver a while), so its socket never runs dry.
    BMessage note(kPeerSlow);
    note.AddInt64("usec", 200);
    std::string frame = rawsocket::Frame(note, 0, 0);
    std::string burst;
    while (burst.size() < (16u << 10))
        burst += frame;
    int flood = rawsocket::Connect(Path());
    ASSERT_GE(flood, 0);
    std::atomic<bool> stop { false };
    std::atomic<size_t> bursts { 0 };
    std::thread flooder([&] {
        while (!stop && rawsocket::WriteAll(flood, burst))
            bursts++;
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return bursts >= 16; }, 10s));

    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier("Entry", 4);
    request.AddSpecifier("Playlist");
    BMessage reply;
    EXPECT_EQ(
        BMessenger(kPeerSignature).SendMessage(&request, &reply, B_INFINITE_TIMEOUT, 10000000),
        B_OK)
        << "another client was not served while one flooded";
    EXPECT_TRUE(reply.HasField("title"));

    stop = true;
    shutdown(flood, SHUT_RDWR);
    flooder.join();
    close(flood);
}

TEST_F(MalformedFrame, AClientThatNeverReadsItsRepliesIsNoLongerRead)
{
    testsupport::Watchdog watchdog(60s, "client that never reads");
    // Requests whose replies fill the socket and more, from a client that
    // stays connected and reads nothing: once its replies wait for room,
    // the receiver reads nothing more from it, so its writes stall.
    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier("Entry", 4);
    request.AddSpecifier("Playlist");
    const std::string frame = rawsocket::Frame(request, 1, rawsocket::kWantsReply);
    std::string burst;
    for (int i = 0; i < 20000; i++)
        burst += frame;
    const int stalled = rawsocket::Connect(Path());
    ASSERT_GE(stalled, 0);
    size_t written = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (written < burst.size() && std::chrono::steady_clock::now() - lastProgress < 500ms) {
        const ssize_t sent = send(stalled, burst.data() + written, burst.size() - written,
            MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            written += size_t(sent);
            lastProgress = std::chrono::steady_clock::now();
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    EXPECT_LT(written, burst.size()) << "every request was read although no reply was";

    BMessage reply;
    EXPECT_EQ(
        BMessenger(kPeerSignature).SendMessage(&request, &reply, B_INFINITE_TIMEOUT, 20000000),
        B_OK)
        << "a client that reads nothing held up the others";
    close(stalled);
    ExpectStillServing();
}
