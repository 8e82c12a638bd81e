// Where the answer to a received request goes: the connection it came in
// on and the serial the sender waits for. Shared between the message and
// its copies' owner through a shared_ptr, so a connection that has gone
// away makes a reply fail instead of writing to a reused descriptor. Any
// thread may use it; the connection serialises writes.
#pragma once

#include <Message.h>

#include <atomic>
#include <memory>

namespace kit {

class ServerConnection;

class ReplyPath {
public:
    ReplyPath(std::shared_ptr<ServerConnection> connection, uint32 serial, bool wantsReply);
    // An unbound path, for the server to Bind to each request in turn
    // while nobody else holds it.
    ReplyPath() = default;
    void Bind(std::shared_ptr<ServerConnection> connection, uint32 serial);
    void Release() { fConnection.reset(); }

    bool IsWaiting() const;
    // Sends reply once; B_DUPLICATE_REPLY after that, B_BAD_REPLY when the
    // sender does not wait for one.
    status_t Reply(const BMessage& reply);
    // From the message's destructor: answers B_NO_REPLY if nothing went out.
    void Abandon();

private:
    std::shared_ptr<ServerConnection> fConnection;
    uint32 fSerial = 0;
    bool fWantsReply = false;
    std::atomic<bool> fReplied { false };
};

}  // namespace kit
