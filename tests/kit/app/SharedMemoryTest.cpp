// The shared-memory path between two processes: it is taken when allowed,
// frames keep their order across ring and socket, an idle pair costs
// nothing, a server gone between requests is noticed before waiting, and
// garbage in the shared region, from either side, costs only that one
// connection.
#include "PeerFixture.h"
#include "RawSocket.h"

#include "internal/SharedRegion.h"
#include "internal/SharedRing.h"
#include "internal/Socket.h"
#include "internal/Wire.h"

#include <Message.h>
#include <Messenger.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/mman.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The regions this process has mapped, found by the memfd's name.
std::vector<char*> MappedRegions()
{
    std::vector<char*> regions;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("memfd:quorvant-rings") == std::string::npos)
            continue;
        regions.push_back(reinterpret_cast<char*>(std::stoull(line, nullptr, 16)));
    }
    return regions;
}

// The regions mapped since before was read.
std::vector<char*> MappedSince(const std::vector<char*>& before)
{
    std::vector<char*> regions;
    for (char* region : MappedRegions()) {
        if (std::find(before.begin(), before.end(), region) == before.end())
            regions.push_back(region);
    }
    return regions;
}

// CPU time (user + system) a process has used, in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

}  // namespace

class SharedMemory : public PeerFixture {
protected:
    void ExpectServed(int32 index)
    {
        BMessage request = EntryTitleRequest(index);
        BMessage reply;
        ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_OK);
        const char* title = nullptr;
        ASSERT_EQ(reply.FindString("title", &title), B_OK);
        EXPECT_EQ(std::string(title), "Entry " + std::to_string(index) + " of Playlist");
    }
    std::string Path() const { return rawsocket::SocketPath(fRuntime.Path(), kPeerSignature); }
};

TEST_F(SharedMemory, IsTakenUnlessSwitchedOff)
{
    testsupport::Watchdog watchdog(20s, "shared memory set-up");
    size_t before = MappedRegions().size();
    ExpectServed(1);
    ExpectServed(2);
    size_t expected = kit::SharedMemoryEnabled() ? before + 1 : before;
    EXPECT_EQ(MappedRegions().size(), expected);
}

TEST_F(SharedMemory, FramesKeepTheirOrderAcrossRingAndSocket)
{
    testsupport::Watchdog watchdog(30s, "mixed ring and socket frames");
    ExpectServed(0);
    // Notes too large for the ring go over the socket; the small ones in
    // between go through the ring. The peer must see them as sent.
    constexpr int32 kCount = 60;
    for (int32 n = 0; n < kCount; n++) {
        BMessage note(kPeerNote);
        note.AddInt32("n", n);
        if (n % 3 == 1)
            note.AddString("pad", std::string(kit::kRingBytes, 'p'));
        ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&note), B_OK) << n;
        if (n % 10 == 5)
            ExpectServed(n);
    }
    BMessage reply;
    ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(kPeerNotes, &reply), B_OK);
    for (int32 n = 0; n < kCount; n++) {
        int32 value = -1;
        ASSERT_EQ(reply.FindInt32("n", n, &value), B_OK) << n;
        ASSERT_EQ(value, n);
    }
}

TEST_F(SharedMemory, AnIdleConnectedPairUsesNoProcessor)
{
    testsupport::Watchdog watchdog(20s, "idle pair");
    for (int32 i = 0; i < 2000; i++)
        ExpectServed(i);
    long before = CpuTicks(getpid()) + CpuTicks(fPeer.Pid());
    std::this_thread::sleep_for(1s);
    long spent = CpuTicks(getpid()) + CpuTicks(fPeer.Pid()) - before;
    // A tick is 10 ms; a side left spinning would use all 100 of the second.
    EXPECT_LE(spent, 5) << "ticks of CPU in one idle second";
    ExpectServed(1);
}

TEST_F(SharedMemory, GarbageFromTheClientSideCostsOnlyThatConnection)
{
    testsupport::Watchdog watchdog(20s, "garbage in the reply ring's head");
    if (!kit::SharedMemoryEnabled())
        GTEST_SKIP() << "the shared-memory path is switched off";
    // Connections of earlier tests on this thread may still hold theirs.
    std::vector<char*> before = MappedRegions();
    ExpectServed(1);
    ExpectServed(2);
    const std::vector<char*> regions = MappedSince(before);
    ASSERT_EQ(regions.size(), 1u);
    // The head the server checks before each reply it puts in the ring.
    char* head = kit::ReplyRing(regions[0]).control + kit::kRingHeadOffset;
    std::memset(head, 0xa5, 8);
    BMessage request = EntryTitleRequest(3);
    BMessage reply;
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply), B_IO_ERROR);
    EXPECT_TRUE(reply.IsEmpty());
    ExpectServed(4);
    EXPECT_TRUE(fPeer.Running());
}

// A server that dies between requests leaves its sleeping flag as it was.
// Cleared, the next request goes into the ring with no doorbell whose write
// would bounce; it must still find the hang-up before it waits, and go to
// the server started since on a fresh connection.
TEST_F(SharedMemory, ARequestAfterTheServerDiedAwakeGoesToItsSuccessor)
{
    testsupport::Watchdog watchdog(20s, "a server gone while awake");
    if (!kit::SharedMemoryEnabled())
        GTEST_SKIP() << "the shared-memory path is switched off";
    std::vector<char*> before = MappedRegions();
    ExpectServed(1);
    const std::vector<char*> regions = MappedSince(before);
    ASSERT_EQ(regions.size(), 1u);
    fPeer.Stop(SIGKILL);
    std::memset(kit::RequestRing(regions[0]).control + kit::kRingSleepingOffset, 0, 4);
    StartPeer();
    std::this_thread::sleep_for(5ms);  // longer than a connection is trusted without a check
    ExpectServed(2);
}

// A client written from the wire format: it offers its own region, then
// writes what a kit client never would into the request ring.
class HostileRing : public SharedMemory {
protected:
    void SetUp() override
    {
        SharedMemory::SetUp();
        if (!kit::SharedMemoryEnabled())
            GTEST_SKIP() << "the shared-memory path is switched off";
    }

    // Connects and has the offer acknowledged; fFd and fBase are set.
    void Offer()
    {
        fFd = rawsocket::Connect(Path());
        ASSERT_GE(fFd, 0);
        int memfd = memfd_create("hostile", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        ASSERT_GE(memfd, 0);
        ASSERT_EQ(ftruncate(memfd, off_t(kit::kRegionBytes)), 0);
        ASSERT_EQ(fcntl(memfd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
        void* base = mmap(nullptr, kit::kRegionBytes, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
        ASSERT_NE(base, MAP_FAILED);
        fBase = static_cast<char*>(base);
        for (char* control : { kit::RequestRing(fBase).control, kit::ReplyRing(fBase).control })
            std::memcpy(control + kit::kRingKeyOffset, &kKey, sizeof kKey);
        ASSERT_TRUE(SendWithFd(Control(1, kit::kFrameRingOffer), memfd));
        close(memfd);
        std::string ack;
        ASSERT_TRUE(rawsocket::ReadFrame(fFd, &ack));
        ASSERT_EQ(kit::GetU32(ack.data() + 8), kit::kFrameRingAck);
    }

    void TearDown() override
    {
        if (fBase != nullptr)
            munmap(fBase, kit::kRegionBytes);
        if (fFd >= 0)
            close(fFd);
    }

    // Puts bytes in the request ring's first slot, after the stamp a slot
    // at position 0 carries (or a wrong one), and publishes `tail`.
    void Publish(const std::string& bytes, uint64 tail, bool stamped = true)
    {
        kit::RingView ring = kit::RequestRing(fBase);
        std::memcpy(ring.data + kit::kRingStampBytes, bytes.data(), bytes.size());
        uint64 stamp = stamped ? (0 ^ kKey) | 1 : 0;
        std::memcpy(ring.data, &stamp, sizeof stamp);
        std::memcpy(ring.control + kit::kRingTailOffset, &tail, sizeof tail);
    }

    // The tail that publishes bytes in the first slot and nothing more.
    static uint64 SlotEnd(const std::string& bytes)
    {
        return (kit::kRingStampBytes + bytes.size() + 63) / 64 * 64;
    }

    static std::string Control(uint32 serial, uint32 flag)
    {
        std::string bytes(kit::kFrameHeaderSize, '\0');
        kit::PutControlFrame(bytes.data(), serial, flag);
        return bytes;
    }

    bool SendWithFd(const std::string& bytes, int fd)
    {
        return kit::SendWithDescriptor(fFd, bytes.data(), bytes.size(), fd)
            == ssize_t(bytes.size());
    }

    static constexpr uint64 kKey = 0x0123456789abcdef;
    int fFd = -1;
    char* fBase = nullptr;
};

TEST_F(HostileRing, AGoodFrameInTheRingIsAnsweredInTheReplyRing)
{
    testsupport::Watchdog watchdog(20s, "a request written into the ring by hand");
    Offer();
    std::string frame = rawsocket::Frame(EntryTitleRequest(8), 2, rawsocket::kWantsReply);
    Publish(frame, SlotEnd(frame));
    ASSERT_TRUE(rawsocket::WriteAll(fFd, Control(0, kit::kFrameDoorbell)));
    kit::RingReader replies(kit::ReplyRing(fBase));
    std::vector<char> out;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return replies.Next(&out) == B_OK; }, 5s));
    BMessage reply;
    ASSERT_EQ(kit::DecodeFrameMessage(out.data() + 12, out.size() - 12, kit::kFrameIsReply, &reply),
        B_OK);
    EXPECT_EQ(kit::GetU32(out.data() + 4), 2u);
    const char* title = nullptr;
    ASSERT_EQ(reply.FindString("title", &title), B_OK);
    EXPECT_STREQ(title, "Entry 8 of Playlist");
}

TEST_F(HostileRing, AnImpossibleRingClosesOnlyThatConnection)
{
    testsupport::Watchdog watchdog(60s, "garbage in the request ring");
    std::string good = rawsocket::Frame(EntryTitleRequest(8), 2, rawsocket::kWantsReply);
    const uint64 published = SlotEnd(good);
    // A stamped frame is taken without a look at the tail, so one longer
    // than what was published is read, padding and all, and must fail to
    // decode; one longer than the ring must not be read at all.
    std::string longer = good;
    kit::PutU32(longer.data(), 4000);
    std::string longest = good;
    kit::PutU32(longest.data(), uint32(kit::kRingBytes));
    std::string control = Control(2, kit::kFrameDoorbell);
    struct Case {
        const char* what;
        std::string ring;
        bool stamped;
        uint64 tail;
        std::string socket;  // written after the doorbell
    } cases[] = {
        { "tail far beyond the ring", good, false, uint64(1) << 40, "" },
        { "tail behind the head", good, false, ~uint64(63), "" },
        { "wrong stamp behind a published tail", good, false, published, "" },
        { "garbage envelope", std::string(64, '\xa5'), true, published, "" },
        { "length beyond the tail", longer, true, published, "" },
        { "length beyond the ring", longest, true, published, "" },
        { "control frame in the ring", control, true, SlotEnd(control), "" },
        { "serial out of turn on both channels",
            rawsocket::Frame(EntryTitleRequest(8), 5, rawsocket::kWantsReply), true, published,
            rawsocket::Frame(EntryTitleRequest(9), 3, rawsocket::kWantsReply) },
        { "a second offer", good, true, published, Control(3, kit::kFrameRingOffer) },
    };
    for (const Case& c : cases) {
        Offer();
        if (HasFatalFailure())
            return;
        Publish(c.ring, c.tail, c.stamped);
        ASSERT_TRUE(rawsocket::WriteAll(fFd, Control(0, kit::kFrameDoorbell) + c.socket)) << c.what;
        EXPECT_TRUE(rawsocket::ClosedByPeer(fFd, 5000)) << c.what << ": connection left open";
        TearDown();
        fFd = -1;
        fBase = nullptr;
        ExpectServed(4);
        EXPECT_TRUE(fPeer.Running()) << c.what;
    }
}

// A peer that was stuck (a reply came too late) and then died is not taken
// for one that refuses the ring: its successor is offered the ring again.
TEST_F(SharedMemory, ASuccessorOfAStuckPeerIsOfferedTheRing)
{
    testsupport::Watchdog watchdog(30s, "a stuck peer's successor");
    if (!kit::SharedMemoryEnabled())
        GTEST_SKIP() << "the shared-memory path is switched off";
    const std::vector<char*> before = MappedRegions();
    fPeer.Signal(SIGSTOP);
    BMessage request = EntryTitleRequest(1);
    BMessage reply;
    EXPECT_EQ(BMessenger(kPeerSignature).SendMessage(&request, &reply, B_INFINITE_TIMEOUT, 50000),
        B_TIMED_OUT);
    fPeer.Stop(SIGKILL);
    StartPeer();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return BMessenger(kPeerSignature).SendMessage(&request, &reply) == B_OK; }, 10s));
    EXPECT_EQ(MappedSince(before).size(), 1u) << "the successor was not offered the ring";
}
