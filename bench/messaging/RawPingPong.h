// The reference: two processes bouncing fixed-size payloads over a
// connected Unix stream socket pair with blocking reads and writes, the
// least any request/reply between processes can cost here. Main thread
// only; the echoing child is stopped by its pid.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

class RawPingPong {
public:
    RawPingPong(size_t requestSize, size_t replySize);
    ~RawPingPong();
    RawPingPong(const RawPingPong&) = delete;
    RawPingPong& operator=(const RawPingPong&) = delete;

    bool Started() const { return fChild > 0; }
    // Appends the round-trip times (microseconds) of `rounds` exchanges.
    bool Run(int rounds, std::vector<double>* samples);

private:
    int fFd = -1;
    pid_t fChild = -1;
    std::vector<char> fRequest;
    std::vector<char> fReply;
};
