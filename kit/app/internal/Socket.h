// Small helpers over Unix-domain stream sockets. Every send uses
// MSG_NOSIGNAL, so a peer that has gone away gives EPIPE, never SIGPIPE.
// Waits made here also watch the application's quit notice, so no send
// outlives a request to quit.
#pragma once

#include <SupportDefs.h>

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace kit {

// An absolute deadline `timeout` from now (B_INFINITE_TIMEOUT stays so).
bigtime_t DeadlineAfter(bigtime_t timeout);

enum class WaitResult { kReady, kTimedOut, kFailed, kQuitting };
// Waits for events on fd until deadline or until the application is asked
// to quit (a pending termination signal raises the notice).
WaitResult WaitFor(int fd, short events, bigtime_t deadline, short* revents = nullptr);
// Whether the application has been asked to quit (B_CANCELED for senders).
bool Quitting();

// Writes all of data, waiting for room until deadline. B_OK, B_TIMED_OUT,
// B_CANCELED once the application quits, B_BAD_PORT_ID when the peer has
// closed (EPIPE/ECONNRESET), or B_IO_ERROR. *written tells how much went out.
status_t WriteAll(int fd, const char* data, size_t size, bigtime_t deadline, size_t* written);

// One sendmsg of bytes with fd attached (SCM_RIGHTS), without waiting for
// room. Bytes sent (possibly fewer than size), or -1 with errno set.
ssize_t SendWithDescriptor(int socket, const char* bytes, size_t size, int fd);

// A non-blocking, close-on-exec stream socket connected to path, or a
// negative status: B_BAD_PORT_ID when nobody listens there.
int ConnectTo(const std::string& path, status_t* status);

// The uid of the process at the other end.
bool PeerUid(int fd, uid_t* uid);

}  // namespace kit
