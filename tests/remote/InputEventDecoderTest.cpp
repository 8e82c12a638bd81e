/*
 * Checks how kernel input records become named actions under the default bindings, and how a byte
 * stream cut at odd places is put back into records. Event builds one record and Bytes lays
 * several end to end as raw memory. The decoder test passes records straight to DecodeInputEvent,
 * while the buffer tests feed bytes and look only at the records handed to their callback.
 */
#include "InputEventDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

using remote::ActionName;
using remote::Bindings;
using remote::DecodeInputEvent;
using remote::InputAction;
using remote::InputRecordBuffer;

namespace {

input_event Event(uint16 type, uint16 code, int32 value)
{
    // The empty braces zero the timestamp too, so Bytes never copies indeterminate memory into a
    // stream.
    input_event event {};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

std::string Bytes(const std::vector<input_event>& events)
{
    std::string bytes;
    // Records go out in the machine's own layout, timestamp included, with nothing between them,
    // as a read from an event device returns them.
    for (const input_event& event : events)
        bytes.append(reinterpret_cast<const char*>(&event), sizeof event);
    return bytes;
}

using Change = InputAction::Change;

struct EventCase {
    uint16 type, code;
    int32 value;
    // Without a name the decoder must return nothing, and change is then not compared.
    std::optional<std::string> action;  // its name
    Change change;
};

}  // namespace

TEST(InputEventDecoder, DecodesTheBoundButtonsPressesRepeatsAndReleases)
{
    const Bindings bindings = Bindings::Defaults();
    // Values 1, 2 and 0 stand for press, autorepeat and release. The EV_REL row repeats code 103
    // with value 1, so a decoder that ignored the type would fail there.
    const EventCase cases[] = {
        { EV_KEY, 103, 1, "up", Change::Press },
        { EV_KEY, 103, 2, "up", Change::Autorepeat },
        { EV_KEY, 103, 0, "up", Change::Release },
        { EV_KEY, 108, 1, "down", Change::Press },
        { EV_KEY, 352, 1, "ok", Change::Press },
        { EV_KEY, 28, 2, "ok", Change::Autorepeat },  // the filter drops it
        { EV_KEY, 1, 1, "cancel", Change::Press },
        { EV_KEY, KEY_PLAYPAUSE, 1, "toggle", Change::Press },
        { EV_KEY, KEY_VOLUMEUP, 2, "volume-up", Change::Autorepeat },
        { EV_KEY, KEY_MUTE, 0, "mute", Change::Release },
        { EV_KEY, 105, 1, std::nullopt, Change::Press },  // KEY_LEFT: unbound
        { EV_KEY, 103, 3, std::nullopt, Change::Press },  // no such value
        { EV_KEY, 103, -1, std::nullopt, Change::Press },
        { EV_SYN, SYN_REPORT, 0, std::nullopt, Change::Press },
        { EV_MSC, MSC_SCAN, 103, std::nullopt, Change::Press },
        { EV_REL, 103, 1, std::nullopt, Change::Press },
        { EV_KEY, 0xffff, 1, std::nullopt, Change::Press },
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " code " + std::to_string(c.code)
            + " value " + std::to_string(c.value));
        const std::optional<InputAction> got
            = DecodeInputEvent(Event(c.type, c.code, c.value), bindings);
        // Stops the test on a mismatch, which also makes it valid to dereference c.action below
        // whenever got is set.
        ASSERT_EQ(got.has_value(), c.action.has_value());
        if (got) {
            EXPECT_EQ(ActionName(got->action), *c.action);
            EXPECT_EQ(got->change, c.change);
        }
    }
}

TEST(InputRecordBuffer, ReassemblesRecordsFromReadsOfAnySize)
{
    const std::vector<input_event> events = {
        Event(EV_KEY, 103, 1),
        Event(EV_SYN, SYN_REPORT, 0),
        Event(EV_KEY, 103, 0),
        Event(EV_SYN, SYN_REPORT, 0),
        Event(EV_KEY, 352, 1),
    };
    const std::string stream = Bytes(events);
    // With a 24-byte record, 23, 24 and 25 end just before, on and just after a boundary, and 47
    // is one byte short of two records. The last size delivers everything in one call.
    for (size_t chunk :
        { size_t(1), size_t(5), size_t(23), size_t(24), size_t(25), size_t(47), stream.size() }) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        // A new buffer for each size keeps leftovers of a failed round out of the next.
        InputRecordBuffer buffer;
        std::vector<input_event> got;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            // substr shortens the last piece: 120 bytes in chunks of 47 arrive as 47, 47 and 26.
            buffer.Feed(std::string_view(stream).substr(at, chunk),
                [&](const input_event& event) { got.push_back(event); });
        }
        ASSERT_EQ(got.size(), events.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].type, events[i].type);
            EXPECT_EQ(got[i].code, events[i].code);
            EXPECT_EQ(got[i].value, events[i].value);
        }
        // The stream ends on a record boundary, so no byte may be left waiting.
        EXPECT_EQ(buffer.Pending(), 0u);
    }
}

TEST(InputRecordBuffer, ResetDropsAHalfRecord)
{
    InputRecordBuffer buffer;
    int records = 0;
    const std::string one = Bytes({ Event(EV_KEY, 103, 1) });
    buffer.Feed(std::string_view(one).substr(0, 10), [&](const input_event&) { records++; });
    buffer.Reset();
    buffer.Feed(one, [&](const input_event& event) {
        records++;
        // The count alone would not notice a Reset that did nothing: with 24-byte records, ten old
        // bytes and fourteen new ones also make one record. Its code would come from the wrong
        // offset, though, and not be 103.
        EXPECT_EQ(event.code, 103);
    });
    EXPECT_EQ(records, 1);
}
