// The sending side of a connection to an application. Each thread keeps
// its own connections (see ConnectionCache), so a connection is only ever
// used by one thread and a synchronous send blocks nobody else.
#pragma once

#include <SupportDefs.h>

#include "Wire.h"

#include <memory>
#include <string>
#include <vector>

class BMessage;

namespace kit {

class ClientConnection {
public:
    // Checks that the directory holding path is private to this user, then
    // connects. B_PERMISSION_DENIED for a directory others may enter,
    // B_BAD_PORT_ID when nobody serves path.
    static status_t OpenChecked(const std::string& path,
        std::unique_ptr<ClientConnection>* connection);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    uint32 NextSerial() { return ++fSerial; }
    // Writes one frame. B_BAD_PORT_ID when the peer had already closed.
    status_t Write(const std::string& frame, bigtime_t deadline);
    // Waits for the reply to serial. B_IO_ERROR when the peer closes first,
    // B_TIMED_OUT at the deadline, B_BAD_REPLY for anything but that reply.
    status_t ReadReply(uint32 serial, bigtime_t deadline, BMessage* reply);
    // False once the peer has hung up (checked without waiting).
    bool PeerStillThere() const;

private:
    explicit ClientConnection(int fd) : fFd(fd) {}

    int fFd;
    uint32 fSerial = 0;
    std::vector<char> fIn;
    size_t fInUsed = 0;
};

// The calling thread's connections, keyed by socket path.
class ConnectionCache {
public:
    static ConnectionCache& ForThisThread();
    ClientConnection* Find(const std::string& path);
    ClientConnection* Add(const std::string& path, std::unique_ptr<ClientConnection> connection);
    void Drop(const std::string& path);

private:
    std::vector<std::pair<std::string, std::unique_ptr<ClientConnection>>> fConnections;
};

}  // namespace kit
