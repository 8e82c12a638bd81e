// Claiming a signature. An instance holds an exclusive flock on
// "<socket>.lock" for as long as it lives, which makes start-up race-free:
// whoever holds the lock owns the socket. Without the lock, a socket that
// still answers a connect belongs to a live server (refused); one that
// refuses is left from a killed instance and is replaced. A clean stop
// removes both files; a lock taken on a file that was removed meanwhile is
// given up and taken again on the new file, so two instances never hold
// locks on different files of one name.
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

void Describe(std::string* problem, const std::string& text)
{
    if (problem != nullptr)
        *problem = text;
}

std::string AnotherRuns()
{
    return std::string("another ") + program_invocation_short_name + " is already running";
}

bool StillNamed(int fd, const std::string& path)
{
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

int OpenLock(const std::string& path, status_t* status, std::string* problem)
{
    const std::string lockPath = path + ".lock";
    // Each retry means an instance stopped between our open and our lock.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            Describe(problem, "cannot open " + lockPath + ": " + std::strerror(errno));
            *status = B_PERMISSION_DENIED;
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            Describe(problem, AnotherRuns() + " (it holds " + lockPath + "); stop it first");
            *status = B_NAME_IN_USE;
            return -1;
        }
        if (StillNamed(fd, lockPath)) {
            *status = B_OK;
            return fd;
        }
        close(fd);
    }
    Describe(problem, "cannot hold " + lockPath + ": it keeps being replaced");
    *status = B_BUSY;
    return -1;
}

bool SomeoneAnswers(const std::string& path)
{
    status_t status = B_OK;
    int fd = ConnectTo(path, &status);
    if (fd >= 0)
        close(fd);
    return status == B_OK || status == B_BUSY;
}

int Listen(const std::string& path, status_t* status, std::string* problem)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Describe(problem, std::string("cannot make a socket: ") + std::strerror(errno));
        *status = B_NO_MEMORY;
        return -1;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || chmod(path.c_str(), 0600) != 0 || listen(fd, 64) != 0) {
        const int error = errno;
        Describe(problem, "cannot listen on " + path + ": " + std::strerror(error));
        *status = error == EADDRINUSE ? B_NAME_IN_USE : B_PERMISSION_DENIED;
        close(fd);
        return -1;
    }
    *status = B_OK;
    return fd;
}

}  // namespace

AppServer::AppServer(std::string path, int listenFd, int lockFd)
    : fPath(std::move(path)),
      fListenFd(listenFd),
      fLockFd(lockFd),
      fNotices(std::make_shared<LoopNotices>())
{
}

AppServer::~AppServer()
{
    Shutdown();
    // Removed while still held, so a starting instance that opened it
    // meanwhile sees it gone and takes the new file's lock instead.
    if (fLockFd >= 0) {
        unlink((fPath + ".lock").c_str());
        close(fLockFd);
    }
}

status_t AppServer::Claim(const std::string& path, std::unique_ptr<AppServer>* server,
    std::string* problem)
{
    status_t status = B_OK;
    int lockFd = OpenLock(path, &status, problem);
    if (lockFd < 0)
        return status;
    if (SomeoneAnswers(path)) {
        close(lockFd);
        Describe(problem, AnotherRuns() + " (it answers on " + path + ")");
        return B_NAME_IN_USE;
    }
    unlink(path.c_str());
    int listenFd = Listen(path, &status, problem);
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
    status_t status = fWatch(fNotices->Fd(), POLLIN, [this](short) { ServeNotices(); });
    if (status != B_OK)
        return status;
    return fWatch(fListenFd, POLLIN, [this](short) { AcceptPending(); });
}

void AppServer::Shutdown()
{
    if (fListenFd < 0)
        return;
    if (fUnwatch) {
        fUnwatch(fListenFd);
        fUnwatch(fNotices->Fd());
    }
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

void AppServer::RemoveFiles() const
{
    unlink(fPath.c_str());
    unlink((fPath + ".lock").c_str());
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
        if (!PeerUid(fd, &peer) || peer != geteuid()
            || (fConnections.size() >= kMaxConnections && !MakeRoom())) {
            close(fd);
            continue;
        }
        auto connection = std::make_shared<ServerConnection>(fd, fNotices);
        fConnections[fd] = connection;
        WatchConnection(connection, false);
    }
}

// Closes the connection with the least recent activity among those that
// may go (see ServerConnection::StandingAt): one handling a request, or a
// client answered a moment ago that reads its replies, is never closed.
// Whether one has frames waiting unread needs a system call, so only the
// chosen one is asked; one that has some and reads its replies is served
// instead and the choice made again. One that has left replies unread goes
// even with frames unread: it would not read their answers either, and its
// client sees the end of the stream, a failure, for what it sent.
bool AppServer::MakeRoom()
{
    // Each round either makes room or serves one connection's waiting
    // frames, which leaves it no longer idle or with nothing left to read.
    for (size_t attempt = 0; attempt <= 2 * kMaxConnections; attempt++) {
        const bigtime_t now = system_time();
        std::shared_ptr<ServerConnection> idlest;
        ServerConnection::Standing idlestStanding;
        for (auto& [fd, connection] : fConnections) {
            const ServerConnection::Standing standing = connection->StandingAt(now);
            if (standing.keep)
                continue;
            if (!idlest || standing.last < idlestStanding.last) {
                idlest = connection;
                idlestStanding = standing;
            }
        }
        if (!idlest)
            return false;
        if (!idlestStanding.readsReplies || !idlest->HasUnreadFrames()) {
            Drop(idlest->Fd());
            return true;
        }
        Serve(idlest, POLLIN);
        if (fConnections.size() < kMaxConnections)
            return true;
    }
    return false;
}

bool AppServer::Holds(const std::shared_ptr<ServerConnection>& connection) const
{
    auto found = fConnections.find(connection->Fd());
    return found != fConnections.end() && found->second == connection;
}

void AppServer::WatchConnection(const std::shared_ptr<ServerConnection>& connection,
    bool forWriting)
{
    // While replies wait for room, the client's frames are left unread: one
    // that does not read its answers is served again once it does, and a
    // crowd of such clients costs the loop a socket's worth each, not
    // everything they can write.
    short events = forWriting ? short(POLLOUT) : short(POLLIN);
    fWatch(connection->Fd(), events,
        [this, connection](short revents) { Serve(connection, revents); });
}

void AppServer::Serve(const std::shared_ptr<ServerConnection>& connection, short revents)
{
    int fd = connection->Fd();
    if (!Holds(connection))
        return;
    if ((revents & POLLOUT) != 0) {
        if (!connection->Flush()) {
            Drop(fd);
            return;
        }
        // Caught up: what waited meanwhile, in the socket or already read
        // into the connection, is served now.
        if (!connection->HasQueuedOutput()) {
            WatchConnection(connection, false);
            revents |= POLLIN;
        }
    }
    if ((revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        return;
    bool alive = connection->ReadFrames(
        [this, &connection](const FrameHeader& header, const char* body, size_t size, bool onRing) {
            return HandleFrame(connection, header, body, size, onRing);
        });
    if (!alive)
        Drop(fd);
}

void AppServer::ServeNotices()
{
    fNotices->Take(&fTakenNotices);
    for (auto& [weak, kind] : fTakenNotices) {
        std::shared_ptr<ServerConnection> connection = weak.lock();
        if (!connection || !Holds(connection))
            continue;
        if (kind == LoopNotices::kWantsWrite) {
            WatchConnection(connection, true);
            continue;
        }
        // Left for when its replies have gone (see WatchConnection).
        if (connection->HasQueuedOutput())
            continue;
        bool alive = connection->ServeLeftOver(
            [this, &connection](const FrameHeader& header, const char* body, size_t size,
                bool onRing) { return HandleFrame(connection, header, body, size, onRing); });
        if (!alive)
            Drop(connection->Fd());
    }
}

bool AppServer::HandleFrame(const std::shared_ptr<ServerConnection>& connection,
    const FrameHeader& header, const char* body, size_t size, bool onRing)
{
    if ((header.flags & kFrameIsReply) != 0)
        return false;
    std::unique_ptr<BMessage> message = std::move(fSpareMessage);
    if (!message)
        message = std::make_unique<BMessage>();
    if (DecodeFrameMessage(body, size, header.flags, message.get()) != B_OK)
        return false;
    if ((header.flags & kFrameWantsReply) != 0) {
        if (fSparePath && fSparePath.use_count() == 1)
            fSparePath->Rearm(connection, header.serial, onRing);
        else
            fSparePath = std::make_shared<ReplyPath>(connection, header.serial, true, onRing);
        message->SetReplyPath_(fSparePath);
    }
    fDeliver(message.get());
    // A path handed on to another looper is that looper's now: never reused.
    if (fSparePath && fSparePath->HandedOn())
        fSparePath.reset();
    // As the message's destructor would: B_NO_REPLY if nobody answered;
    // and a large message's memory goes now, not with the next one.
    message->SetReplyPath_(nullptr);
    message->MakeEmpty();
    if (fSparePath && fSparePath.use_count() == 1)
        fSparePath->Release();
    fSpareMessage = std::move(message);
    return true;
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
