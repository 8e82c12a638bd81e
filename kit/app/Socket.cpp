// Socket helpers shared by both ends of a connection.
#include "internal/Socket.h"

#include "internal/QuitNotice.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kit {

// Connects, sends and waits on sockets without blocking outside one poll. A relative timeout
// becomes an absolute deadline, which WriteAll passes to WaitFor each time the socket is full, so
// retries do not stretch the total wait. WaitFor also watches the application's quit notice, when
// there is one, so that quitting ends a wait early.
bigtime_t DeadlineAfter(bigtime_t timeout)
{
    if (timeout == B_INFINITE_TIMEOUT)
        return B_INFINITE_TIMEOUT;
    if (timeout < 0)
        timeout = 0;
    bigtime_t now = system_time();
    // Compared by subtraction so the sum cannot overflow: with now at 1000, a timeout above
    // INT64_MAX - 1000 becomes infinite.
    return timeout > B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + timeout;
}

// Quitting takes precedence over a ready socket, and *revents is written only for kReady. A
// deadline already past still gets one poll with a zero timeout, so a ready descriptor is reported
// rather than a timeout.
WaitResult WaitFor(int fd, short events, bigtime_t deadline, short* revents)
{
    QuitNotice* notice = QuitNoticeOfApplication();
    for (;;) {
        if (notice != nullptr && notice->Raised())
            return WaitResult::kQuitting;
        // Entries 1 and 2 keep zero revents when there is no notice, so the quit test below is
        // false and never touches a null notice.
        pollfd entries[3] = { { fd, events, 0 }, { -1, POLLIN, 0 }, { -1, POLLIN, 0 } };
        nfds_t count = 1;
        if (notice != nullptr) {
            entries[1].fd = notice->EventFd();
            entries[2].fd = notice->SignalFd();
            count = 3;
        }
        timespec storage {};
        timespec* timeout = nullptr;
        if (deadline != B_INFINITE_TIMEOUT) {
            // Worked out afresh on each turn, so an interrupted poll waits only for the rest. With
            // 2500000 microseconds left, this gives 2 s and 500000000 ns.
            bigtime_t left = deadline - system_time();
            if (left < 0)
                left = 0;
            storage.tv_sec = time_t(left / 1000000);
            storage.tv_nsec = long(left % 1000000) * 1000;
            timeout = &storage;
        }
        int ready = ppoll(entries, count, timeout, nullptr);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return WaitResult::kFailed;
        if (ready == 0)
            return WaitResult::kTimedOut;
        if (entries[1].revents != 0 || entries[2].revents != 0) {
            // The signal stays pending for the loop to read; only the
            // notice is raised here.
            notice->Raise();
            return WaitResult::kQuitting;
        }
        if (revents != nullptr)
            *revents = entries[0].revents;
        return WaitResult::kReady;
    }
}

bool Quitting()
{
    QuitNotice* notice = QuitNoticeOfApplication();
    return notice != nullptr && notice->Raised();
}

// The deadline counts only once the socket is full; data that fits at once is sent even after it
// has passed. On failure *written tells how much already went out, so a caller can tell a cut-off
// frame from one never begun.
status_t WriteAll(int fd, const char* data, size_t size, bigtime_t deadline, size_t* written)
{
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        ssize_t sent = send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitResult result = WaitFor(fd, POLLOUT, deadline);
            // Ready may also mean an error or hang-up on the socket; the next send then reports
            // it.
            if (result == WaitResult::kReady)
                continue;
            status = result == WaitResult::kTimedOut ? B_TIMED_OUT
                : result == WaitResult::kQuitting    ? B_CANCELED
                                                     : B_IO_ERROR;
            break;
        }
        status = (errno == EPIPE || errno == ECONNRESET) ? B_BAD_PORT_ID : B_IO_ERROR;
        break;
    }
    if (written != nullptr)
        *written = done;
    return status;
}

// Makes one attempt apart from interruptions, so the result may be a short count, or -1 with errno
// set. The receiver gets its own duplicate, and fd stays open here.
ssize_t SendWithDescriptor(int socket, const char* bytes, size_t size, int fd)
{
    iovec data { const_cast<char*>(bytes), size };
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
    msghdr message {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof space;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ssize_t sent;
    do
        sent = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    return sent;
}

int ConnectTo(const std::string& path, status_t* status)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, which the copy below includes.
    if (path.size() >= sizeof address.sun_path) {
        *status = B_BAD_VALUE;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *status = B_NO_MEMORY;
        return -1;
    }
    // A Unix-domain connect completes at once or fails; EAGAIN means the
    // listener's backlog is full, which is as good as busy.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, since close may change errno.
        int error = errno;
        close(fd);
        if (error == EACCES || error == EPERM)
            *status = B_PERMISSION_DENIED;
        else if (error == EAGAIN)
            *status = B_BUSY;
        else
            *status = B_BAD_PORT_ID;
        return -1;
    }
    *status = B_OK;
    return fd;
}

// Asks the kernel for the peer's credentials rather than the peer itself; *uid is untouched on
// failure.
bool PeerUid(int fd, uid_t* uid)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return false;
    *uid = credentials.uid;
    return true;
}

}  // namespace kit
