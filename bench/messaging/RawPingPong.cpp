/*
 * Forks a child that answers over a socket pair and times blocking exchanges with it. The
 * constructor makes the pair and the child, Run sends one whole request and waits for one whole
 * reply per round, and the destructor hangs up and reaps. Both processes know the byte counts from
 * before the fork, so the stream needs no framing.
 */
#include "RawPingPong.h"

#include <SupportDefs.h>

#include <chrono>
#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A stream may deliver less than asked, so reading resumes at the offset reached: 100 bytes
// arriving as 60 and 40 take two reads. End of file part way is a failure.
bool ReadExactly(int fd, char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, buffer + done, size - done);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool WriteExactly(int fd, const char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process.
        ssize_t sent = send(fd, buffer + done, size - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += size_t(sent);
    }
    return true;
}

}  // namespace

RawPingPong::RawPingPong(size_t requestSize, size_t replySize)
    : fRequest(requestSize, 'q'), fReply(replySize, 'r')
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    fChild = fork();
    if (fChild == 0) {
        // With its own copy of the parent's end open, the child would never see end of file.
        close(fds[0]);
        while (ReadExactly(fds[1], fRequest.data(), fRequest.size())
            && WriteExactly(fds[1], fReply.data(), fReply.size())) {}
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(0);
    }
    close(fds[1]);
    fFd = fds[0];
}

RawPingPong::~RawPingPong()
{
    if (fFd >= 0)
        close(fFd);  // the child's read ends and it exits
    if (fChild > 0) {
        int status = 0;
        waitpid(fChild, &status, 0);
    }
}

bool RawPingPong::Run(int rounds, std::vector<double>* samples)
{
    for (int i = 0; i < rounds; i++) {
        auto start = std::chrono::steady_clock::now();
        if (!WriteExactly(fFd, fRequest.data(), fRequest.size())
            || !ReadExactly(fFd, fReply.data(), fReply.size()))
            return false;
        samples->push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return true;
}
