// Claiming a signature. An instance holds an exclusive flock on
// "<socket>.lock" for as long as it lives, which makes start-up race-free:
// whoever holds the lock owns the socket. Without the lock, a socket that
// still answers a connect belongs to a live server (refused); one that
// refuses is left from a killed instance and is replaced.
//
// Access: the runtime directory is private to the user, the socket file is
// 0600, and every accepted peer's uid (SO_PEERCRED) must be ours, so a
// process of another user is closed even if it reaches the socket.
#include "internal/AppServer.h"

#include "internal/MessageCodec.h"
#include "internal/ReplyPath.h"
#include "internal/ServerConnection.h"
#include "internal/Socket.h"

#include <Message.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kit {

namespace {

int OpenLock(const std::string& path, status_t* status)
{
    int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *status = B_PERMISSION_DENIED;
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        *status = B_NAME_IN_USE;
        return -1;
    }
    *status = B_OK;
    return fd;
}

bool SomeoneAnswers(const std::string& path)
{
    status_t status = B_OK;
    int fd = ConnectTo(path, &status);
    if (fd >= 0)
        close(fd);
    return status == B_OK || status == B_BUSY;
}

int Listen(const std::string& path, status_t* status)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *status = B_NO_MEMORY;
        return -1;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || chmod(path.c_str(), 0600) != 0 || listen(fd, 64) != 0) {
        *status = errno == EADDRINUSE ? B_NAME_IN_USE : B_PERMISSION_DENIED;
        close(fd);
        return -1;
    }
    *status = B_OK;
    return fd;
}

}  // namespace

AppServer::AppServer(std::string path, int listenFd, int lockFd)
    : fPath(std::move(path)), fListenFd(listenFd), fLockFd(lockFd)
{
}

AppServer::~AppServer()
{
    Shutdown();
    if (fLockFd >= 0)
        close(fLockFd);
}

status_t AppServer::Claim(const std::string& path, std::unique_ptr<AppServer>* server)
{
    status_t status = B_OK;
    int lockFd = OpenLock(path, &status);
    if (lockFd < 0)
        return status;
    if (SomeoneAnswers(path)) {
        close(lockFd);
        return B_NAME_IN_USE;
    }
    unlink(path.c_str());
    int listenFd = Listen(path, &status);
    if (listenFd < 0) {
        close(lockFd);
        return status;
    }
    server->reset(new AppServer(path, listenFd, lockFd));
    return B_OK;
}

status_t AppServer::Start(Watcher watch, Unwatcher unwatch, Deliver deliver)
{
    fWatch = std::move(watch);
    fUnwatch = std::move(unwatch);
    fDeliver = std::move(deliver);
    return fWatch(fListenFd, [this](short) { AcceptPending(); });
}

void AppServer::Shutdown()
{
    if (fListenFd < 0)
        return;
    if (fUnwatch)
        fUnwatch(fListenFd);
    close(fListenFd);
    fListenFd = -1;
    unlink(fPath.c_str());
    for (auto& [fd, connection] : fConnections) {
        if (fUnwatch)
            fUnwatch(fd);
        connection->Close();
    }
    fConnections.clear();
}

void AppServer::AcceptPending()
{
    for (;;) {
        int fd = accept4(fListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        uid_t peer = 0;
        if (!PeerUid(fd, &peer) || peer != geteuid() || fConnections.size() >= kMaxConnections) {
            close(fd);
            continue;
        }
        auto connection = std::make_shared<ServerConnection>(fd);
        fConnections[fd] = connection;
        fWatch(fd, [this, connection](short revents) { Serve(connection, revents); });
    }
}

void AppServer::Serve(const std::shared_ptr<ServerConnection>& connection, short revents)
{
    if ((revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        return;
    bool alive = connection->ReadFrames(
        [this, &connection](const FrameHeader& header, const char* body, size_t size) {
            if ((header.flags & kFrameIsReply) != 0)
                return false;
            // The spare is taken, not borrowed: a frame served from inside a
            // handler (a nested loop) gets a message of its own.
            std::unique_ptr<BMessage> message = fSpareMessage ? std::move(fSpareMessage)
                                                              : std::make_unique<BMessage>();
            if (DecodeFrameMessage(body, size, header.flags, message.get()) != B_OK)
                return false;
            std::shared_ptr<ReplyPath> path;
            if ((header.flags & kFrameWantsReply) != 0) {
                path = fSparePath && fSparePath.use_count() == 1 ? std::move(fSparePath)
                                                                  : std::make_shared<ReplyPath>();
                path->Bind(connection, header.serial);
                message->SetReplyPath_(path);
            }
            fDeliver(message.get());
            message->SetReplyPath_(nullptr);   // answers B_NO_REPLY if nobody did
            message->MakeEmpty();              // a large one's memory goes now
            if (path && path.use_count() == 1) {
                path->Release();
                fSparePath = std::move(path);
            }
            fSpareMessage = std::move(message);
            return true;
        });
    if (!alive)
        Drop(connection->Fd());
}

void AppServer::Drop(int fd)
{
    auto found = fConnections.find(fd);
    if (found == fConnections.end())
        return;
    std::shared_ptr<ServerConnection> connection = found->second;
    fConnections.erase(found);
    fUnwatch(fd);
    connection->Close();
}

}  // namespace kit
