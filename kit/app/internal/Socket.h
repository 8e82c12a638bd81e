// Small helpers over Unix-domain stream sockets. Every send uses
// MSG_NOSIGNAL, so a peer that has gone away gives EPIPE, never SIGPIPE.
#pragma once

#include <SupportDefs.h>

#include <cstddef>
#include <string>

namespace kit {

// An absolute deadline `timeout` from now (B_INFINITE_TIMEOUT stays so).
bigtime_t DeadlineAfter(bigtime_t timeout);
// Waits for events on fd until deadline: >0 ready, 0 timed out, <0 error.
int WaitFor(int fd, short events, bigtime_t deadline, short* revents = nullptr);

// Writes all of data, waiting for room until deadline. B_OK, B_TIMED_OUT,
// B_BAD_PORT_ID when the peer has closed (EPIPE/ECONNRESET), or B_IO_ERROR.
// *written tells how much went out.
status_t WriteAll(int fd, const char* data, size_t size, bigtime_t deadline, size_t* written);

// A non-blocking, close-on-exec stream socket connected to path, or a
// negative status: B_BAD_PORT_ID when nobody listens there.
int ConnectTo(const std::string& path, status_t* status);

// The uid of the process at the other end.
bool PeerUid(int fd, uid_t* uid);

}  // namespace kit
