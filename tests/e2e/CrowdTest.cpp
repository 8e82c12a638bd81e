// Ten thousand connections held open to the front end's socket by a client
// that never sends anything: a key from quorvant-remote still gets through
// and shows the window.
#include "FlowFixture.h"

#include <ProcessProbes.h>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace e2e {
namespace {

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

TEST_F(FlowTest, TenThousandIdleConnectionsDoNotKeepAKeyFromTheWindow)
{
    if (!testsupport::RaiseDescriptorLimit(10200))
        GTEST_SKIP() << "cannot hold 10,000 descriptors here";
    StartWithPlaylist();
    ExpectHidden();
    const std::string path = fSystem.RuntimeDir() + "/application_x-vnd.orvel-quorvant.sock";
    testsupport::Watchdog watchdog(120s, "ten thousand connections to the front end");
    testsupport::HeldDescriptors held;
    for (int i = 0; i < 10000; i++) {
        const int fd = ConnectTo(path);
        ASSERT_GE(fd, 0) << "connection " << i << ": " << std::strerror(errno);
        held.fds.push_back(fd);
    }
    Send({ "ok" });
    ExpectPlaylistCurrent(kPlaylistTitles.size());
}

}  // namespace
}  // namespace e2e
