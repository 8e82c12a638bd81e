// libFuzzer target for the server's side of a connection: the input is a
// script of what a client does, each step one byte of kind and its own
// bytes: raw socket bytes, a request on the socket, a request in the ring,
// the ring offer (with or without its memfd), a doorbell, bytes scribbled
// over the ring. The connection must never crash, hand out a control
// frame, take a request from the ring before it has acknowledged it, or,
// once it has, hand out requests in any order but the serials' own.
#include "internal/LoopNotices.h"
#include "internal/MessageCodec.h"
#include "internal/ServerConnection.h"
#include "internal/SharedRegion.h"
#include "internal/SharedRing.h"
#include "internal/Socket.h"
#include "internal/Wire.h"

#include <Message.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Client {
    int fd = -1;
    int memfd = -1;
    char* base = nullptr;
    kit::RingWriter ring;
    kit::FrameReader fromServer;
    bool acknowledged = false;
    uint32 ackSerial = 0;
    bool haveLast = false;
    uint32 lastSerial = 0;

    // Reads what the server wrote; true unless it sent something impossible.
    bool TakeServerOutput()
    {
        for (;;) {
            size_t room = 0;
            char* at = fromServer.Space(&room);
            const ssize_t got = recv(fd, at, room, MSG_DONTWAIT);
            if (got <= 0)
                break;
            fromServer.Commit(size_t(got));
        }
        kit::Frame frame;
        status_t status;
        while ((status = fromServer.Next(&frame)) == B_OK) {
            if (frame.header.flags == kit::kFrameRingAck) {
                if (acknowledged)
                    return false;  // one region per connection
                acknowledged = true;
                ackSerial = frame.header.serial;
                haveLast = false;
            }
            fromServer.Consume();
        }
        return status == B_WOULD_BLOCK;
    }
};

std::string RequestBody()
{
    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier("Entry", 3);
    request.AddSpecifier("Playlist");
    return request.Flatten();
}

std::string MessageFrame(uint32 serial, uint32 flags)
{
    static const std::string body = RequestBody();
    std::string frame(kit::kFrameHeaderSize, '\0');
    kit::PutU32(frame.data(), uint32(body.size() + 8));
    kit::PutU32(frame.data() + 4, serial);
    kit::PutU32(frame.data() + 8, flags);
    return frame + body;
}

// One region for every input, cleared for each: making one costs more
// than the rest of a run.
std::unique_ptr<kit::SharedRegion> gRegion;
int gMemfd = -1;
std::shared_ptr<kit::LoopNotices> gNotices;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // One CPU: nobody spins waiting for the other side, which is this thread.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    gRegion = kit::SharedRegion::Create(&gMemfd);
    gNotices = std::make_shared<kit::LoopNotices>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    Client client;
    client.fd = fds[0];
    client.memfd = gMemfd;
    kit::SharedRegion* region = gRegion.get();
    if (region) {
        std::memset(region->Base(), 0, kit::kRegionBytes);
        kit::SetRingKey(kit::RequestRing(region->Base()).control, 0x1234567890abcdefull);
        kit::SetRingKey(kit::ReplyRing(region->Base()).control, 0xfedcba0987654321ull);
        client.ring = kit::RingWriter(kit::RequestRing(region->Base()));
    }
    kit::LoopNotices::List taken;
    gNotices->Take(&taken);
    auto connection = std::make_shared<kit::ServerConnection>(fds[1], gNotices);
    uint32 serial = 0;
    bool broken = false;
    const kit::ServerConnection::FrameHandler handler
        = [&](const kit::FrameHeader& header, const char* body, size_t bodySize, bool onRing) {
              if (kit::IsControlFrame(header.flags))
                  std::abort();
              // As the application's server does: a reply sent to it ends
              // the connection.
              if ((header.flags & kit::kFrameIsReply) != 0)
                  return false;
              BMessage message;
              kit::DecodeFrameMessage(body, bodySize, header.flags, &message);
              if (!client.TakeServerOutput())
                  broken = true;
              if (client.acknowledged) {
                  const uint32 expected
                      = client.haveLast ? client.lastSerial + 1 : client.ackSerial + 1;
                  if (header.serial != expected)
                      std::abort();
                  client.haveLast = true;
                  client.lastSerial = header.serial;
              } else if (onRing) {
                  std::abort();  // the ring is read only once it is taken
              }
              if ((header.flags & kit::kFrameWantsReply) != 0)
                  connection->Send(BMessage(B_REPLY), header.serial, kit::kFrameIsReply, onRing);
              return true;
          };
    for (size_t at = 0; at + 1 < size && !broken;) {
        const uint8_t kind = data[at] % 6;
        const uint8_t arg = data[at + 1];
        at += 2;
        // Mostly the next serial, sometimes one off either way.
        const uint32 chosen = arg % 8 == 0 ? serial : arg % 8 == 1 ? serial + 2 : serial + 1;
        switch (kind) {
        case 0: {
            const size_t length = std::min<size_t>(arg, size - at);
            send(client.fd, data + at, length, MSG_NOSIGNAL | MSG_DONTWAIT);
            at += length;
            break;
        }
        case 1: {
            const std::string frame = MessageFrame(chosen, arg & 0x10 ? 0 : kit::kFrameWantsReply);
            send(client.fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            serial = chosen;
            break;
        }
        case 2: {
            const std::string frame = MessageFrame(chosen, arg & 0x10 ? 0 : kit::kFrameWantsReply);
            bool doorbell = false;
            if (region && client.ring.Write(frame.data(), frame.size(), &doorbell) == B_OK)
                serial = chosen;
            break;
        }
        case 3: {
            char offer[kit::kFrameHeaderSize];
            kit::PutControlFrame(offer, chosen, kit::kFrameRingOffer);
            if (arg & 0x10 || client.memfd < 0)
                send(client.fd, offer, sizeof offer, MSG_NOSIGNAL | MSG_DONTWAIT);
            else
                kit::SendWithDescriptor(client.fd, offer, sizeof offer, client.memfd);
            serial = chosen;
            break;
        }
        case 4: {
            char bell[kit::kFrameHeaderSize];
            kit::PutControlFrame(bell, 0, kit::kFrameDoorbell);
            send(client.fd, bell, sizeof bell, MSG_NOSIGNAL | MSG_DONTWAIT);
            break;
        }
        case 5: {
            // The client is the other process: it may scribble on the ring.
            const size_t length = std::min<size_t>(arg % 32, size - at);
            if (region) {
                char* control = kit::RequestRing(region->Base()).control;
                const size_t offset = at < size ? data[at % size] % kit::kRingControlBytes : 0;
                std::memcpy(control + std::min(offset, kit::kRingControlBytes - length), data + at,
                    std::min(length, kit::kRingControlBytes));
            }
            at += length;
            break;
        }
        }
        if (!connection->ReadFrames(handler))
            break;
        if (!client.TakeServerOutput())
            break;
    }
    connection->Close();
    close(client.fd);
    return 0;
}
