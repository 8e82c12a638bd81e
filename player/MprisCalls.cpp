/*
 * Sends asynchronous sd-bus calls and keeps each in a table, under a growing key, until its reply
 * is processed or it is cancelled. sd-bus holds only a raw pointer to the entry, so the table's
 * ownership keeps that pointer valid; dropping an entry releases its slot and with it the call.
 */
#include "MprisCalls.h"

#include <utility>

namespace player {

struct MprisCalls::Pending {
    MprisCalls* owner = nullptr;
    uint64_t key = 0;
    sd_bus_slot* slot = nullptr;
    Handler handler;

    ~Pending() { sd_bus_slot_unref(slot); }
};

MprisCalls::MprisCalls(sd_bus* bus) : fBus(bus)
{
}

MprisCalls::~MprisCalls()
{
    CancelAll();
}

status_t CallOutcome(sd_bus_message* reply)
{
    if (reply == nullptr)
        return B_ERROR;
    // A null name matches any error; the two named ones below are told apart as timeouts.
    if (!sd_bus_message_is_method_error(reply, nullptr))
        return B_OK;
    return sd_bus_message_is_method_error(reply, SD_BUS_ERROR_NO_REPLY)
            || sd_bus_message_is_method_error(reply, SD_BUS_ERROR_TIMEOUT)
        ? B_TIMED_OUT
        : B_NOT_ALLOWED;
}

sd_bus_message* MprisCalls::NewCall(const char* destination, const char* path,
    const char* interface, const char* member)
{
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(fBus, &call, destination, path, interface, member) < 0)
        return nullptr;
    return call;
}

status_t MprisCalls::Send(sd_bus_message* call, uint64_t timeoutUs, Handler handler)
{
    if (call == nullptr)
        return B_NO_MEMORY;
    auto pending = std::make_unique<Pending>();
    pending->owner = this;
    pending->key = fNextKey++;
    pending->handler = std::move(handler);
    const int sent
        = sd_bus_call_async(fBus, &pending->slot, call, OnReply, pending.get(), timeoutUs);
    // sd-bus holds its own reference to a message it has queued, so ours is released whether or
    // not the send worked.
    sd_bus_message_unref(call);
    if (sent < 0)
        return B_ERROR;
    const uint64_t key = pending->key;
    fPending.emplace(key, std::move(pending));
    return B_OK;
}

void MprisCalls::CancelAll()
{
    // Unreferencing a slot cancels its call; handlers are dropped unrun.
    std::map<uint64_t, std::unique_ptr<Pending>> cancelled;
    // The table is already empty while the handlers and what they captured are destroyed.
    cancelled.swap(fPending);
}

int MprisCalls::OnReply(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    auto* pending = static_cast<Pending*>(userdata);
    MprisCalls* owner = pending->owner;
    auto found = owner->fPending.find(pending->key);
    if (found == owner->fPending.end())
        return 0;
    // Out of the table first: the handler may cancel everything or send more.
    std::unique_ptr<Pending> mine = std::move(found->second);
    owner->fPending.erase(found);
    // Held in this frame, the handler outlives a CancelAll that it makes itself.
    Handler handler = std::move(mine->handler);
    handler(reply);
    return 0;
}

}  // namespace player
