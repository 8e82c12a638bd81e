// One accepted connection of an application. The application's loop thread
// reads frames from it; replies may be written from any thread (writes are
// serialised). Only the loop thread closes it; a writer that fails shuts
// the socket down so the loop sees the end and drops the connection.
#pragma once

#include <SupportDefs.h>

#include "Wire.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class BMessage;

namespace kit {

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
public:
    // A complete frame: its envelope and the bytes of its message.
    using FrameHandler = std::function<bool(const FrameHeader&, const char*, size_t)>;

    explicit ServerConnection(int fd);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    int Fd() const { return fFd; }

    // Loop thread: reads what has arrived and hands over every complete
    // frame. False when the connection has ended or must be closed (bad
    // frame, end of file, handler refusal).
    bool ReadFrames(const FrameHandler& handler);
    void Close();

    // Any thread: sends one frame. A reply that cannot be written within
    // kReplyWriteTimeout (a peer that stopped reading) ends the connection.
    status_t Send(const BMessage& message, uint32 serial, uint32 flags);

private:
    bool ParseBuffered(const FrameHandler& handler);

    std::mutex fWriteMutex;
    int fFd;
    std::vector<char> fIn;
    size_t fInUsed = 0;
};

constexpr bigtime_t kReplyWriteTimeout = 1000000;

}  // namespace kit
