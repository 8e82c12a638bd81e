#include "CecDecoder.h"

#include <algorithm>
#include <utility>

namespace remote {

namespace {

CecInput Answer(const uint8* request, std::initializer_list<uint8> body)
{
    CecInput input;
    input.kind = CecInput::Kind::Answer;
    // From the address the request was sent to, back to its initiator.
    input.answer[0] = uint8((request[0] & 0x0f) << 4 | request[0] >> 4);
    std::copy(body.begin(), body.end(), input.answer.begin() + 1);
    input.answerLength = 1 + body.size();
    return input;
}

}  // namespace

CecInput DecodeCecMessage(const cec_msg& message)
{
    // A transmit of ours reporting its result, or a poll (no opcode): the
    // adapter acknowledges polls itself once an address is claimed.
    if (message.tx_status != 0 || message.len < 2)
        return {};
    const size_t length = std::min<size_t>(message.len, CEC_MAX_MSG_SIZE);
    const uint8* bytes = message.msg;
    const bool broadcast = (bytes[0] & 0x0f) == CEC_LOG_ADDR_BROADCAST;
    const uint8 opcode = bytes[1];
    if (broadcast)
        return {};

    switch (opcode) {
    case CEC_MSG_USER_CONTROL_PRESSED:
        if (length < 3)
            return {};
        return CecInput { CecInput::Kind::Pressed, bytes[2], {}, 0 };
    case CEC_MSG_USER_CONTROL_RELEASED:
        return CecInput { CecInput::Kind::Released, 0, {}, 0 };
    }
    // An answer to an unregistered device would go to every device.
    if (bytes[0] >> 4 == CEC_LOG_ADDR_UNREGISTERED)
        return {};
    switch (opcode) {
    case CEC_MSG_GIVE_DEVICE_POWER_STATUS:
        return Answer(bytes, { CEC_MSG_REPORT_POWER_STATUS, CEC_OP_POWER_STATUS_ON });
    case CEC_MSG_MENU_REQUEST:
        // Some TVs pass the remote's buttons on only to a device whose
        // menu is active.
        return Answer(bytes, { CEC_MSG_MENU_STATUS, CEC_OP_MENU_STATE_ACTIVATED });
    case CEC_MSG_FEATURE_ABORT:
        return {};
    case CEC_MSG_ABORT:
        return Answer(bytes, { CEC_MSG_FEATURE_ABORT, opcode, CEC_OP_ABORT_REFUSED });
    default:
        // A follower refuses what it does not take, so the TV does not wait.
        return Answer(bytes, { CEC_MSG_FEATURE_ABORT, opcode, CEC_OP_ABORT_UNRECOGNIZED_OP });
    }
}

std::optional<RemoteAction> ActionForUiCommand(uint8 uiCommand)
{
    using Kind = PlayerCommand::Kind;
    static const std::pair<uint8, RemoteAction> kCommands[] = {
        { CEC_OP_UI_CMD_SELECT, RemoteKey::Ok },
        { CEC_OP_UI_CMD_UP, RemoteKey::Up },
        { CEC_OP_UI_CMD_DOWN, RemoteKey::Down },
        { CEC_OP_UI_CMD_BACK, RemoteKey::Cancel },  // "Exit" before CEC 2.0
        { CEC_OP_UI_CMD_PLAY, PlayerCommand { Kind::Play } },
        { CEC_OP_UI_CMD_PAUSE, PlayerCommand { Kind::Pause } },
        { CEC_OP_UI_CMD_PAUSE_PLAY_FUNCTION, PlayerCommand { Kind::Toggle } },
        { CEC_OP_UI_CMD_STOP, PlayerCommand { Kind::Stop } },
        { CEC_OP_UI_CMD_SKIP_FORWARD, PlayerCommand { Kind::Next } },
        { CEC_OP_UI_CMD_SKIP_BACKWARD, PlayerCommand { Kind::Previous } },
        { CEC_OP_UI_CMD_VOLUME_UP, PlayerCommand { Kind::VolumeUp } },
        { CEC_OP_UI_CMD_VOLUME_DOWN, PlayerCommand { Kind::VolumeDown } },
        { CEC_OP_UI_CMD_MUTE, PlayerCommand { Kind::Mute } },
    };
    for (const auto& [command, action] : kCommands) {
        if (command == uiCommand)
            return action;
    }
    return std::nullopt;
}

std::optional<CecKeyTracker::Action> CecKeyTracker::Pressed(uint8 uiCommand, bigtime_t now)
{
    if (fHeld == uiCommand && now - fLastAt <= kHoldTimeout) {
        fRepeats++;
    } else {
        fHeld = uiCommand;
        fRepeats = 0;
    }
    fLastAt = now;
    const std::optional<RemoteAction> action = ActionForUiCommand(uiCommand);
    if (!action)
        return std::nullopt;
    return Action { *action, fRepeats };
}

}  // namespace remote
