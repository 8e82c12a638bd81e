// Client connections: one frame out, the matching reply back. A reply is
// read straight into a buffer that lives as long as the connection, so a
// round trip allocates nothing here once the buffer has grown.
#include "internal/ClientConnection.h"

#include "internal/RuntimeDir.h"
#include "internal/Socket.h"
#include "internal/ThreadState.h"

#include <Message.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kit {

namespace {
constexpr size_t kReadChunk = 4096;
}

std::string& SocketServedByThisThread()
{
    thread_local std::string path;
    return path;
}

status_t ClientConnection::OpenChecked(const std::string& path,
    std::unique_ptr<ClientConnection>* connection)
{
    status_t status = CheckDirectory(path.substr(0, path.rfind('/')));
    if (status != B_OK)
        return status;
    int fd = ConnectTo(path, &status);
    if (fd < 0)
        return status;
    // Blocking, so an unbounded wait for a reply is a single recv; sends
    // and bounded waits pass MSG_DONTWAIT and poll.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    connection->reset(new ClientConnection(fd));
    return B_OK;
}

ClientConnection::~ClientConnection()
{
    close(fFd);
}

status_t ClientConnection::Write(const std::string& frame, bigtime_t deadline)
{
    return WriteAll(fFd, frame.data(), frame.size(), deadline, nullptr);
}

bool ClientConnection::PeerStillThere() const
{
    pollfd entry { fFd, POLLIN, 0 };
    if (poll(&entry, 1, 0) <= 0)
        return true;
    // Nothing is due on an idle connection: readable means closed or junk.
    return false;
}

status_t ClientConnection::ReadReply(uint32 serial, bigtime_t deadline, BMessage* reply)
{
    for (;;) {
        if (fInUsed >= kFrameHeaderSize) {
            FrameHeader header;
            if (DecodeFrameHeader(fIn.data(), &header) != B_OK)
                return B_BAD_REPLY;
            size_t frameSize = 4 + size_t(header.length);
            if (fInUsed >= frameSize) {
                if ((header.flags & kFrameIsReply) == 0 || header.serial != serial)
                    return B_BAD_REPLY;
                status_t status = DecodeFrameMessage(fIn.data() + kFrameHeaderSize,
                    frameSize - kFrameHeaderSize, header.flags, reply);
                fInUsed = 0;    // replies come one at a time: nothing follows
                return status == B_OK ? B_OK : B_BAD_REPLY;
            }
            if (fIn.size() < frameSize)
                fIn.resize(frameSize);
        }
        if (fIn.size() - fInUsed < kReadChunk)
            fIn.resize(fInUsed + kReadChunk);
        // Waiting forever is a plain blocking read: one system call per reply.
        int flags = deadline == B_INFINITE_TIMEOUT ? 0 : MSG_DONTWAIT;
        ssize_t got = recv(fFd, fIn.data() + fInUsed, fIn.size() - fInUsed, flags);
        if (got > 0) {
            fInUsed += size_t(got);
            continue;
        }
        if (got == 0)
            return B_IO_ERROR;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return B_IO_ERROR;
        short revents = 0;
        int ready = WaitFor(fFd, POLLIN, deadline, &revents);
        if (ready == 0)
            return B_TIMED_OUT;
        if (ready < 0)
            return B_IO_ERROR;
    }
}

ConnectionCache& ConnectionCache::ForThisThread()
{
    thread_local ConnectionCache cache;
    return cache;
}

ClientConnection* ConnectionCache::Find(const std::string& path)
{
    for (auto& [key, connection] : fConnections) {
        if (key == path)
            return connection.get();
    }
    return nullptr;
}

ClientConnection* ConnectionCache::Add(const std::string& path,
    std::unique_ptr<ClientConnection> connection)
{
    Drop(path);
    fConnections.emplace_back(path, std::move(connection));
    return fConnections.back().second.get();
}

void ConnectionCache::Drop(const std::string& path)
{
    for (auto it = fConnections.begin(); it != fConnections.end(); ++it) {
        if (it->first == path) {
            fConnections.erase(it);
            return;
        }
    }
}

}  // namespace kit
