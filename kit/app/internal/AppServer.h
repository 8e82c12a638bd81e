// The listening side of an application: claims the signature's socket,
// accepts connections from processes of the same user, reads their frames
// and hands each message to the application's loop. Loop thread only,
// except construction (the thread that makes the BApplication).
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

class BMessage;

namespace kit {

class ReplyPath;
class ServerConnection;

// Accepted connections beyond this are closed at once.
constexpr size_t kMaxConnections = 128;

class AppServer {
public:
    using Watcher = std::function<status_t(int fd, std::function<void(short)> callback)>;
    using Unwatcher = std::function<void(int fd)>;
    // The message is lent for the call; it is reused for the next frame.
    using Deliver = std::function<void(BMessage* message)>;

    ~AppServer();

    // Takes over path for this process. B_NAME_IN_USE when another running
    // process serves it. A socket file left by a process that died is
    // replaced.
    static status_t Claim(const std::string& path, std::unique_ptr<AppServer>* server);

    // Starts accepting; watch/unwatch add descriptors to the loop.
    status_t Start(Watcher watch, Unwatcher unwatch, Deliver deliver);
    // Closes the listener and every connection and removes the socket file.
    void Shutdown();
    const std::string& Path() const { return fPath; }

private:
    AppServer(std::string path, int listenFd, int lockFd);
    void AcceptPending();
    void Serve(const std::shared_ptr<ServerConnection>& connection, short revents);
    void Drop(int fd);

    std::string fPath;
    int fListenFd;
    int fLockFd;
    Watcher fWatch;
    Unwatcher fUnwatch;
    Deliver fDeliver;
    std::map<int, std::shared_ptr<ServerConnection>> fConnections;
    // Kept between frames so a request costs no allocation here.
    std::unique_ptr<BMessage> fSpareMessage;
    std::shared_ptr<ReplyPath> fSparePath;
};

}  // namespace kit
