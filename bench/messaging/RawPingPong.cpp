#include "RawPingPong.h"

#include <SupportDefs.h>

#include <chrono>
#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
        ssize_t sent = send(fd, buffer + done, size - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += size_t(sent);
    }
    return true;
}

}  // namespace

std::vector<double> RawPingPong(size_t requestSize, size_t replySize, int rounds)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return {};
    std::vector<char> request(requestSize, 'q');
    std::vector<char> reply(replySize, 'r');
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        while (ReadExactly(fds[1], request.data(), requestSize)
            && WriteExactly(fds[1], reply.data(), replySize)) {
        }
        _exit(0);
    }
    close(fds[1]);
    std::vector<double> samples;
    samples.reserve(size_t(rounds));
    for (int i = 0; i < rounds; i++) {
        auto start = std::chrono::steady_clock::now();
        if (!WriteExactly(fds[0], request.data(), requestSize)
            || !ReadExactly(fds[0], reply.data(), replySize))
            break;
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return samples;
}
