/*
 * Checks the two halves of CEC input separately, each against expected text. Hand-built messages
 * go through remote::DecodeCecMessage, which sorts each into a button press, a release, an answer
 * to send or nothing, and Describe turns the result into a string. Timed presses and releases go
 * through CecKeyTracker, which turns UI commands into actions with a repeat count.
 * DecodeCecMessage gets nothing but the message, while the tracker carries state from one step to
 * the next, so the order and times of its steps matter.
 */
#include "CecDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using remote::CecInput;
using remote::CecKeyTracker;
using remote::RemoteKey;

namespace {

// The first byte of a CEC message holds the sender in its high four bits and the destination in
// its low four. So 0x0f below is the TV to everyone, 0x14 is device 1 to us, and 0xf4 is an
// unregistered sender (15) to us.
constexpr uint8 kTvToPlayback = 0x04;  // TV (0) to Playback 1 (4)

// A len of 0 stands for the number of bytes given; any other value is stored as it is, even when
// it is larger than the buffer. The fields not set here stay zero, tx_status among them.
cec_msg Message(const std::vector<uint8>& bytes, uint32 len = 0)
{
    cec_msg message {};
    std::copy(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), CEC_MAX_MSG_SIZE),
        message.msg);
    message.len = len ? len : uint32(bytes.size());
    return message;
}

// Answer bytes come out in decimal: 0x40 0x90 0x00 reads "answer 64 144 0". Only answerLength
// bytes are printed, so a wrong length fails the comparison just as a wrong byte does.
std::string Describe(const CecInput& input)
{
    switch (input.kind) {
    case CecInput::Kind::Ignore:
        return "ignore";
    case CecInput::Kind::Pressed:
        return "pressed " + std::to_string(input.uiCommand);
    case CecInput::Kind::Released:
        return "released";
    case CecInput::Kind::Answer: {
        std::string text = "answer";
        for (size_t i = 0; i < input.answerLength; i++)
            text += " " + std::to_string(input.answer[i]);
        return text;
    }
    }
    return "?";
}

}  // namespace

// An answer swaps the two addresses of the question: 0x14 (1 to 4) is answered with 65, which is
// 0x41 (4 to 1). A refusal carries opcode 0, then the refused opcode and a reason, so 0x1a gives
// "64 0 26 0". Refusing a refusal could set two devices answering each other without end.
TEST(CecDecoder, MessagesFromTheTv)
{
    const struct {
        const char* name;
        cec_msg message;
        std::string expected;
    } cases[] = {
        { "select pressed", Message({ kTvToPlayback, 0x44, 0x00 }), "pressed 0" },
        { "pressed with operands after the command", Message({ kTvToPlayback, 0x44, 0x60, 0x24 }),
            "pressed 96" },
        { "released", Message({ kTvToPlayback, 0x45 }), "released" },
        { "pressed without its command", Message({ kTvToPlayback, 0x44 }), "ignore" },
        { "a poll", Message({ kTvToPlayback }), "ignore" },
        { "nothing at all", Message({}), "ignore" },
        { "a length past the buffer", Message({ kTvToPlayback, 0x44, 0x01 }, 4000), "pressed 1" },
        { "broadcast press", Message({ 0x0f, 0x44, 0x00 }), "ignore" },
        { "power status asked", Message({ kTvToPlayback, 0x8f }), "answer 64 144 0" },
        { "menu asked", Message({ 0x14, 0x8d, 0x00 }), "answer 65 142 0" },
        { "abort is refused", Message({ kTvToPlayback, 0xff }), "answer 64 0 255 4" },
        { "unknown opcode is refused", Message({ kTvToPlayback, 0x1a, 0x01 }), "answer 64 0 26 0" },
        { "a refusal is not refused", Message({ kTvToPlayback, 0x00, 0x8f, 0x00 }), "ignore" },
        { "broadcast from the TV", Message({ 0x0f, 0x36 }), "ignore" },
        { "no answer to an unregistered device", Message({ 0xf4, 0x8f }), "ignore" },
        { "but its buttons count", Message({ 0xf4, 0x44, 0x02 }), "pressed 2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(remote::DecodeCecMessage(c.message)), c.expected) << c.name;

    // The result of a transmit of ours comes back the same way.
    cec_msg sent = Message({ 0x40, 0x90, 0x00 });
    // A nonzero tx_status marks the message as the result of a transmit instead of something
    // received.
    sent.tx_status = CEC_TX_STATUS_OK;
    EXPECT_EQ(Describe(remote::DecodeCecMessage(sent)), "ignore");
}

TEST(CecKeyTracker, HeldButtonsRepeatUntilReleasedOrSilent)
{
    // One step: pressed (a UI command) or released (-1), at a time in ms.
    struct Step {
        // An int, so that -1 stays apart from the commands, which are narrowed to uint8 only at
        // the call.
        int command;
        bigtime_t atMs;
    };
    using Keys = std::vector<std::string>;
    // The number after the slash is the repeat count, 0 for a fresh press. Silence is measured
    // from the last message, not from the first press: 400 ms gaps carry a hold on, a 1000 ms gap
    // starts a new one. An unknown button between two presses of Down also makes the second count
    // from 0.
    const struct {
        const char* name;
        std::vector<Step> steps;
        Keys keys;
    } cases[] = {
        { "press, release", { { 0x00, 0 }, { -1, 100 } }, { "ok/0" } },
        { "held Down repeats", { { 0x02, 0 }, { 0x02, 400 }, { 0x02, 800 }, { -1, 900 } },
            { "down/0", "down/1", "down/2" } },
        { "released, then pressed again", { { 0x01, 0 }, { -1, 100 }, { 0x01, 200 } },
            { "up/0", "up/0" } },
        { "another button is a press", { { 0x01, 0 }, { 0x02, 100 }, { 0x02, 200 } },
            { "up/0", "down/0", "down/1" } },
        { "silent too long: a lost release", { { 0x02, 0 }, { 0x02, 1000 } },
            { "down/0", "down/0" } },
        { "unknown buttons give nothing but end a hold",
            { { 0x02, 0 }, { 0x2b, 100 }, { 0x02, 200 }, { 0x71, 300 } }, { "down/0", "down/0" } },
        { "back is cancel", { { 0x0d, 0 }, { 0x0d, 300 } }, { "cancel/0", "cancel/1" } },
        { "the player's own buttons",
            { { 0x44, 0 }, { 0x46, 100 }, { 0x61, 200 }, { 0x45, 300 }, { 0x4b, 400 },
                { 0x4c, 500 }, { 0x43, 600 }, { 0x41, 700 }, { 0x41, 900 }, { 0x42, 1000 } },
            { "play/0", "pause/0", "toggle/0", "stop/0", "next/0", "prev/0", "mute/0",
                "volume-up/0", "volume-up/1", "volume-down/0" } },
    };
    for (const auto& c : cases) {
        CecKeyTracker tracker;
        Keys keys;
        for (const Step& step : c.steps) {
            if (step.command < 0) {
                // A release gives no key of its own; it shows only in the next press of the same
                // button counting from 0.
                tracker.Released();
                continue;
            }
            // bigtime_t counts microseconds, hence the factor. A command without an action returns
            // an empty result and adds nothing to keys.
            if (auto pressed = tracker.Pressed(uint8(step.command), step.atMs * 1000)) {
                keys.push_back(
                    remote::ActionName(pressed->action) + "/" + std::to_string(pressed->repeat));
            }
        }
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}
