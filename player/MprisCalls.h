// The method calls in flight on one sd-bus connection, each with its own
// timeout and a handler run from sd_bus_process when the reply (or the
// error sd-bus makes up for a timeout) arrives. Cancelling drops the
// handlers unrun, which is how a player that left stops mattering.
//
// The thread that processes the bus.
#pragma once

#include <SupportDefs.h>

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace player {

// B_OK for a method return; B_TIMED_OUT when no reply came in time;
// B_NOT_ALLOWED for any other error the peer or the bus answered.
status_t CallOutcome(sd_bus_message* reply);

class MprisCalls {
public:
    using Handler = std::function<void(sd_bus_message* reply)>;

    explicit MprisCalls(sd_bus* bus);
    ~MprisCalls();
    MprisCalls(const MprisCalls&) = delete;
    MprisCalls& operator=(const MprisCalls&) = delete;

    // Sends call (which it takes); B_OK, or the status of the failed send
    // (the handler is then not run).
    status_t Send(sd_bus_message* call, uint64_t timeoutUs, Handler handler);
    // A new method call to fill in before Send, or nullptr.
    sd_bus_message* NewCall(const char* destination, const char* path, const char* interface,
        const char* member);
    void CancelAll();
    size_t InFlight() const { return fPending.size(); }

private:
    struct Pending;
    static int OnReply(sd_bus_message* reply, void* userdata, sd_bus_error* error);

    sd_bus* fBus;
    uint64_t fNextKey = 0;
    std::map<uint64_t, std::unique_ptr<Pending>> fPending;
};

}  // namespace player
