// Feeds arbitrary CEC messages, as CEC_RECEIVE might hand them over, to the
// decoder and a held-button tracker, and checks what the box would do:
// answers go back to the sender only, never to all devices, and only
// presses of a User Control Pressed count.
//
// Input: records of one header byte (its low five bits the message's
// claimed length, which may pass the buffer; bit 5 marks the result of a
// transmit; bits 6-7 how far time moves on, in 200 ms steps) and then up
// to CEC_MAX_MSG_SIZE bytes of the message.
#include "CecDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    remote::CecKeyTracker tracker;
    bigtime_t now = 0;
    size_t at = 0;
    while (at < size) {
        const uint8_t header = data[at++];
        cec_msg message {};
        message.len = header & 0x1f;
        message.tx_status = (header & 0x20) ? CEC_TX_STATUS_OK : 0;
        const size_t bytes = std::min<size_t>({ message.len, CEC_MAX_MSG_SIZE, size - at });
        std::copy(data + at, data + at + bytes, message.msg);
        at += bytes;
        now += bigtime_t(header >> 6) * 200000;

        const remote::CecInput input = remote::DecodeCecMessage(message);
        const uint8_t from = message.msg[0] >> 4, to = message.msg[0] & 0x0f;
        switch (input.kind) {
        case remote::CecInput::Kind::Ignore:
            break;
        case remote::CecInput::Kind::Pressed: {
            if (message.len < 3 || message.msg[1] != CEC_MSG_USER_CONTROL_PRESSED
                || input.uiCommand != message.msg[2] || to == CEC_LOG_ADDR_BROADCAST)
                abort();
            const auto pressed = tracker.Pressed(input.uiCommand, now);
            if (pressed.has_value() != remote::ActionForUiCommand(input.uiCommand).has_value())
                abort();
            break;
        }
        case remote::CecInput::Kind::Released:
            if (message.msg[1] != CEC_MSG_USER_CONTROL_RELEASED)
                abort();
            tracker.Released();
            break;
        case remote::CecInput::Kind::Answer:
            if (message.tx_status != 0 || to == CEC_LOG_ADDR_BROADCAST
                || from == CEC_LOG_ADDR_UNREGISTERED || input.answerLength < 2
                || input.answerLength > input.answer.size()
                || input.answer[0] != uint8_t(to << 4 | from))
                abort();
            break;
        }
    }
    return 0;
}
