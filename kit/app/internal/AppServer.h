// The listening side of an application: claims the signature's socket,
// accepts connections from processes of the same user, reads their frames
// and hands each message to the application's loop. Loop thread only,
// except construction (the thread that makes the BApplication).
#pragma once

#include <SupportDefs.h>

#include "LoopNotices.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class BMessage;

namespace kit {

class ReplyPath;
class ServerConnection;
struct FrameHeader;

// Connections held at once. A new one beyond this takes the place of the
// one with the least recent activity among those that may go (see
// ServerConnection::StandingAt); only when none may is the new one closed.
constexpr size_t kMaxConnections = 128;

class AppServer {
public:
    using Watcher
        = std::function<status_t(int fd, short events, std::function<void(short)> callback)>;
    using Unwatcher = std::function<void(int fd)>;
    // Hands a received message to the loop for the length of the call.
    using Deliver = std::function<void(BMessage* message)>;

    ~AppServer();

    // Takes over path for this process. B_NAME_IN_USE when another running
    // process serves it. A socket file left by a process that died is
    // replaced. On failure *problem, when given, names the file and the
    // reason, for the program to print.
    static status_t Claim(const std::string& path, std::unique_ptr<AppServer>* server,
        std::string* problem = nullptr);

    // Starts accepting; watch/unwatch add descriptors to the loop.
    status_t Start(Watcher watch, Unwatcher unwatch, Deliver deliver);
    // Closes the listener and every connection and removes the socket file.
    void Shutdown();
    // Only removes the socket and lock files, for a process about to _exit.
    void RemoveFiles() const;
    const std::string& Path() const { return fPath; }

private:
    AppServer(std::string path, int listenFd, int lockFd);
    void AcceptPending();
    bool MakeRoom();
    bool Holds(const std::shared_ptr<ServerConnection>& connection) const;
    void WatchConnection(const std::shared_ptr<ServerConnection>& connection, bool forWriting);
    void Serve(const std::shared_ptr<ServerConnection>& connection, short revents);
    void ServeNotices();
    bool HandleFrame(const std::shared_ptr<ServerConnection>& connection, const FrameHeader& header,
        const char* body, size_t size, bool onRing);
    void Drop(int fd);

    std::string fPath;
    int fListenFd;
    int fLockFd;
    Watcher fWatch;
    Unwatcher fUnwatch;
    Deliver fDeliver;
    std::map<int, std::shared_ptr<ServerConnection>> fConnections;
    std::shared_ptr<LoopNotices> fNotices;
    LoopNotices::List fTakenNotices;
    // Kept from one request to the next, so serving one allocates no
    // message object and no reply path of its own.
    std::unique_ptr<BMessage> fSpareMessage;
    std::shared_ptr<ReplyPath> fSparePath;
};

}  // namespace kit
