/*
 * Turns raw device bytes into keys in two independent steps. The buffer reassembles fixed-size
 * records from reads of any length and passes each to a callback in arrival order; the decoder
 * then maps one record to a key, or to nothing. Only the buffer keeps state between calls.
 */
#include "InputEventDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace remote {

namespace {

constexpr int32 kRelease = 0;
constexpr int32 kPress = 1;
constexpr int32 kAutorepeat = 2;

std::optional<RemoteKey> KeyForButton(uint16 code)
{
    // Several buttons share one key, so remotes that label OK or Cancel differently behave alike.
    static constexpr std::array<std::pair<uint16, RemoteKey>, 8> kButtons { {
        { KEY_UP, RemoteKey::Up },
        { KEY_DOWN, RemoteKey::Down },
        { KEY_OK, RemoteKey::Ok },
        { KEY_SELECT, RemoteKey::Ok },
        { KEY_ENTER, RemoteKey::Ok },
        { KEY_BACK, RemoteKey::Cancel },
        { KEY_ESC, RemoteKey::Cancel },
        { KEY_EXIT, RemoteKey::Cancel },
    } };
    for (const auto& [button, key] : kButtons) {
        if (button == code)
            return key;
    }
    return std::nullopt;
}

}  // namespace

std::optional<InputKey> DecodeInputEvent(const input_event& event)
{
    if (event.type != EV_KEY || event.value == kRelease)
        return std::nullopt;
    if (event.value != kPress && event.value != kAutorepeat)
        return std::nullopt;
    const std::optional<RemoteKey> key = KeyForButton(event.code);
    if (!key)
        return std::nullopt;
    return InputKey { *key, event.value == kAutorepeat };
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
