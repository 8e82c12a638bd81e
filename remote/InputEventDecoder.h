// Decoding of Linux input events (struct input_event records, as read from
// an event device) into remote keys. Pure; any thread.
#pragma once

#include "Bindings.h"

#include <linux/input.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace remote {

struct InputAction {
    enum class Change { Press, Autorepeat, Release };
    RemoteAction action;
    Change change = Change::Press;  // autorepeat: the kernel's repeat of a held key
};

// What a record stands for: EV_KEY presses, autorepeats and releases of
// the buttons bound to something (the repeat filter decides which repeats
// count). Other event types, other values and unbound buttons give
// nullopt.
std::optional<InputAction> DecodeInputEvent(const input_event& event, const Bindings& bindings);

// Collects whole records from reads of any size; a record split across
// reads is kept until its last byte arrives. Owned by one thread.
class InputRecordBuffer {
public:
    void Feed(std::string_view bytes, const std::function<void(const input_event&)>& onRecord);
    void Reset() { fPartial.clear(); }
    size_t Pending() const { return fPartial.size(); }

private:
    std::string fPartial;
};

}  // namespace remote
