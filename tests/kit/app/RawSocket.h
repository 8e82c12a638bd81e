// A bare Unix-socket client for sending what no messenger would: garbage,
// cut-off frames, frames from another user. Test thread only.
#pragma once

#include <SupportDefs.h>

#include <string>

class BMessage;

namespace rawsocket {

// The socket an application with this signature listens on, in runtime.
std::string SocketPath(const std::string& runtime, const std::string& signature);
// A connected socket, or -1 with errno set.
int Connect(const std::string& path);
// A socket listening on path (for a server written by hand), or -1.
int Listen(const std::string& path);
// Reads one whole frame (envelope included) into *frame; false at the end.
bool ReadFrame(int fd, std::string* frame);
bool WriteAll(int fd, const std::string& bytes);
// A whole frame as a messenger would write it.
std::string Frame(const BMessage& message, uint32 serial, uint32 flags);
// Waits up to timeoutMs for the peer to close: true when it did (reading
// and discarding whatever came before the end).
bool ClosedByPeer(int fd, int timeoutMs);

constexpr uint32 kWantsReply = 1;
constexpr uint32 kIsReply = 2;

}  // namespace rawsocket
