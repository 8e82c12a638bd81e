#include "InputEventDecoder.h"

#include <algorithm>
#include <cstring>

namespace remote {

namespace {

constexpr int32 kRelease = 0;
constexpr int32 kPress = 1;
constexpr int32 kAutorepeat = 2;

}  // namespace

std::optional<InputAction> DecodeInputEvent(const input_event& event, const Bindings& bindings)
{
    if (event.type != EV_KEY)
        return std::nullopt;
    InputAction::Change change;
    switch (event.value) {
    case kPress:
        change = InputAction::Change::Press;
        break;
    case kAutorepeat:
        change = InputAction::Change::Autorepeat;
        break;
    case kRelease:
        change = InputAction::Change::Release;
        break;
    default:
        return std::nullopt;
    }
    const RemoteAction* action = bindings.ForKeyCode(event.code);
    if (action == nullptr)
        return std::nullopt;
    return InputAction { *action, change };
}

void InputRecordBuffer::Feed(std::string_view bytes,
    const std::function<void(const input_event&)>& onRecord)
{
    constexpr size_t kRecord = sizeof(input_event);
    // Finish the held record first, or all later records would be cut at the wrong offset. With
    // 24-byte records and 10 bytes held, the next 14 bytes complete it.
    if (!fPartial.empty()) {
        const size_t wanted = kRecord - fPartial.size();
        const size_t taken = std::min(wanted, bytes.size());
        fPartial.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (fPartial.size() < kRecord)
            return;
        input_event event;
        // Copied rather than cast, since the bytes need not be aligned for input_event.
        std::memcpy(&event, fPartial.data(), kRecord);
        // Emptied before the callback, so Pending is already 0 when onRecord runs.
        fPartial.clear();
        onRecord(event);
    }
    while (bytes.size() >= kRecord) {
        input_event event;
        std::memcpy(&event, bytes.data(), kRecord);
        bytes.remove_prefix(kRecord);
        onRecord(event);
    }
    // What remains is shorter than a record, possibly empty.
    fPartial.assign(bytes);
}

}  // namespace remote
