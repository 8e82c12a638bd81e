// Feeds arbitrary bytes, as an input device or a FIFO might deliver them, to
// the record buffer in reads of varied sizes, and every whole record to the
// input-event decoder.
#include "InputEventDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the read size, so records split at every offset.
    const size_t chunk = data[0] % 37 + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    static const remote::Bindings bindings = remote::Bindings::Defaults();
    remote::InputRecordBuffer records;
    size_t whole = 0;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        records.Feed(stream.substr(at, chunk), [&](const input_event& event) {
            whole++;
            using Change = remote::InputAction::Change;
            const auto input = remote::DecodeInputEvent(event, bindings);
            if (input
                && (event.type != EV_KEY
                    || (input->change == Change::Autorepeat) != (event.value == 2)
                    || (input->change == Change::Release) != (event.value == 0)))
                abort();
        });
    }
    // Every whole record came out once; only the tail of a record is kept.
    if (whole != stream.size() / sizeof(input_event)
        || records.Pending() != stream.size() % sizeof(input_event))
        abort();
    return 0;
}
