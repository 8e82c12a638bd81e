// Clients that crowd the player and leave their replies unread cannot cost
// the front end its connection: a rebuild of 131,072 rows that runs while
// 127 of them fill the player's table, and more keep coming, gets every row.
#include "FrontEndSession.h"

#include <Message.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace frontendtest;
using namespace std::chrono_literals;

namespace {

constexpr int32 kRows = 131072;
constexpr int kCrowd = 127;

int ConnectTo(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Title requests whose answers come to more than a socket holds, so they
// wait in the player's queue for a reader that never comes.
std::string Burst()
{
    std::string frames;
    for (int32 i = 0; i < 3000; i++) {
        const BMessage request = quorvant::EntryTitleRequest(i);
        const std::string flat = request.Flatten();
        // The envelope: length, serial, flags (wants a reply), little-endian.
        for (const uint32 word : { uint32(flat.size() + 8), uint32(i + 1), uint32(1) })
            for (int shift = 0; shift < 32; shift += 8)
                frames += char(word >> shift);
        frames += flat;
    }
    return frames;
}

size_t CountInFile(const std::string& path, const std::string& line)
{
    std::ifstream in(path);
    std::string read;
    size_t seen = 0;
    while (std::getline(in, read))
        seen += read == line;
    return seen;
}

TEST(CrowdedPlayer, ARebuildAmongClientsThatNeverReadGetsEveryRow)
{
    FrontEndSession session({ "count 131072\ngenerate 131072 Song\ncurrent Now\n" });
    const std::string last = TitleRequest(kRows - 1);
    ASSERT_EQ(CountInFile(session.RequestLog(), last), 1u) << "the first build was cut short";

    const std::string path = session.PlayerSocket();
    const std::string burst = Burst();
    std::vector<int> crowd;
    const auto join = [&] {
        const int fd = ConnectTo(path);
        ASSERT_GE(fd, 0) << "client " << crowd.size();
        crowd.push_back(fd);
        // As much as the socket takes: the player stops reading a client
        // once its answers wait unread.
        ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    };
    // Beside the front end's own connections they fill the player's table.
    for (int i = 0; i < kCrowd; i++)
        join();
    session.Key(quorvant::kKeyOk);  // its activation rebuilds the playlist
    // While it runs, each newcomer takes the place of another.
    bool rebuilt = false;
    for (int i = 0; i < 200 && !rebuilt; i++) {
        join();
        std::this_thread::sleep_for(50ms);
        rebuilt = CountInFile(session.RequestLog(), last) >= 2;
    }
    if (!rebuilt) {
        rebuilt = testsupport::WaitUntil(
            [&] { return CountInFile(session.RequestLog(), last) >= 2; }, Patient(60000ms), 250ms);
    }
    for (int fd : crowd)
        close(fd);
    EXPECT_TRUE(rebuilt) << "the rebuild stopped before its last row";
}

}  // namespace
