// libFuzzer target for the sending side of a connection: a real client
// connection (ring offer and all) to a server that is the input. Each step
// is a byte of kind and one of argument: raw bytes, the ring's
// acknowledgement, a reply on the socket or in the reply ring (its serial
// mostly right), a doorbell, bytes scribbled over the reply ring's control
// block, the end of the stream, or the client's next move (wait for the
// reply without waiting, or send the next request). The client must never
// crash, take anything but the reply to its request as the answer, or send
// a request while an earlier reply is still owed.
#include "internal/ClientConnection.h"
#include "internal/MessageCodec.h"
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
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string gPath;
int gListener = -1;

std::string ReplyFrame(uint32 serial, uint32 flags)
{
    BMessage reply(B_REPLY);
    reply.AddString("title", "answer");
    std::string frame;
    kit::AppendFrame(frame, reply, serial, flags);
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    char dir[] = "/tmp/quorvant-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        std::abort();
    gPath = std::string(dir) + "/server.sock";
    gListener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, gPath.c_str(), sizeof address.sun_path - 1);
    if (bind(gListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(gListener, 4) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<kit::ClientConnection> client;
    if (kit::ClientConnection::OpenChecked(gPath, &client) != B_OK)
        std::abort();
    const int server = accept4(gListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (server < 0)
        std::abort();
    BMessage request(B_GET_PROPERTY);
    request.AddSpecifier("Entry", 1);
    std::string frame;
    uint32 serial = 0;
    bool waiting = false;  // a request out whose reply the client still reads
    bool owed = false;     // a reply the client gave up on
    bool over = false;
    auto sendNext = [&] {
        frame.clear();
        kit::AppendFrame(frame, request, 0, kit::kFrameWantsReply);
        uint32 sent = 0;
        const status_t status = client->Send(frame, true, 0, &sent);
        if (status == B_WOULD_BLOCK) {
            if (!owed)
                std::abort();  // held back with no reply owed
            return;
        }
        if (status != B_OK) {
            over = true;  // gone, or nothing more can be trusted
            return;
        }
        if (sent <= serial)
            std::abort();  // every request a serial of its own
        serial = sent;
        waiting = true;
        owed = false;
    };
    sendNext();
    for (size_t at = 0; at + 1 < size && !over;) {
        const uint8_t kind = data[at] % 9;
        const uint8_t arg = data[at + 1];
        at += 2;
        const uint32 chosen = arg % 8 == 0 ? serial - 1 : arg % 8 == 1 ? serial + 1 : serial;
        switch (kind) {
        case 0: {
            const size_t length = std::min<size_t>(arg, size - at);
            send(server, data + at, length, MSG_NOSIGNAL | MSG_DONTWAIT);
            at += length;
            break;
        }
        case 1: {
            char ack[kit::kFrameHeaderSize];
            kit::PutControlFrame(ack, chosen, kit::kFrameRingAck);
            send(server, ack, sizeof ack, MSG_NOSIGNAL | MSG_DONTWAIT);
            break;
        }
        case 2: {
            const std::string reply = ReplyFrame(chosen, arg & 0x10 ? 0 : kit::kFrameIsReply);
            send(server, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            break;
        }
        case 3:
            if (char* base = client->SharedBase()) {
                const std::string reply = ReplyFrame(chosen, kit::kFrameIsReply);
                kit::RingWriter ring(kit::ReplyRing(base));
                bool doorbell = false;
                ring.Write(reply.data(), reply.size(), &doorbell);
            }
            break;
        case 4: {
            char bell[kit::kFrameHeaderSize];
            kit::PutControlFrame(bell, 0, kit::kFrameDoorbell);
            send(server, bell, sizeof bell, MSG_NOSIGNAL | MSG_DONTWAIT);
            break;
        }
        case 5:
            if (char* base = client->SharedBase()) {
                char* control = kit::ReplyRing(base).control;
                const size_t length = std::min<size_t>(arg % 16, size - at);
                std::memcpy(control + (arg % 8) * 16, data + at, length);
                at += length;
            }
            break;
        case 6:
            shutdown(server, SHUT_WR);
            break;
        case 7:
            client->PeerStillThere();
            break;
        case 8:
            if (waiting) {
                BMessage reply;
                const status_t status = client->ReadReply(serial, 0, &reply);
                if (status == B_OK && !reply.IsReply())
                    std::abort();
                waiting = false;
                owed = status == B_TIMED_OUT;
                over = status != B_OK && status != B_TIMED_OUT;
            } else {
                sendNext();
            }
            break;
        }
    }
    close(server);
    return 0;
}
