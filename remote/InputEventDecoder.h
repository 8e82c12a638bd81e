// Decoding of Linux input events (struct input_event records, as read from
// an event device) into remote keys. Pure; any thread.
#pragma once

#include "RemoteKey.h"

#include <linux/input.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace remote {

struct InputKey {
    RemoteKey key;
    bool autorepeat = false;  // the kernel's repeat of a held key
};

// The key a record stands for: EV_KEY presses of the remote's buttons and
// autorepeats of any of them (the repeat filter decides which repeats
// count). Releases, other event types and other buttons give nullopt.
std::optional<InputKey> DecodeInputEvent(const input_event& event);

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
