// The reference: two processes bouncing fixed-size payloads over a
// connected Unix stream socket pair with blocking reads and writes, the
// least any request/reply between processes can cost here.
#pragma once

#include <cstddef>
#include <vector>

// Round-trip times in microseconds of `rounds` exchanges of a request of
// requestSize bytes and a reply of replySize bytes.
std::vector<double> RawPingPong(size_t requestSize, size_t replySize, int rounds);
