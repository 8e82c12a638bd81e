// Which button does what, per source: lircd's button names and the
// kernel's input key codes, each bound to one of the front end's four keys
// or one of the player's own commands. Starts from the built-in table and
// takes changes from the [bindings] section of the settings file, one line
// each:
//     lirc.KEY_RED = toggle       bind (or rebind) an lircd button name
//     evdev.KEY_F5 = volume 30    bind an input key by its kernel name
//     evdev.164 = ok              ... or by its code
//     evdev.KEY_MUTE = none       unbind
// Plain data; owned by one thread.
#pragma once

#include "RemoteAction.h"

#include <SettingsFile.h>
#include <SupportDefs.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace remote {

class Bindings {
public:
    // The built-in bindings: the arrows, OK/Select/Enter, Back/Esc/Exit, and
    // the media keys (Play/Pause, Play, Pause, Stop, Next, Previous, Volume
    // up and down, Mute), under the same names for lircd and evdev.
    static Bindings Defaults();

    // The action a button is bound to, or nullptr.
    const RemoteAction* ForLircName(std::string_view name) const;
    const RemoteAction* ForKeyCode(uint16 code) const;

    // Applies one [bindings] line (key and value as the settings file gives
    // them). B_OK, or B_BAD_VALUE with *expected saying what the line
    // should have held.
    status_t Apply(std::string_view key, std::string_view value, std::string* expected);

private:
    std::map<std::string, RemoteAction, std::less<>> fLirc;
    std::map<uint16, RemoteAction> fEvdev;
};

// Applies the [bindings] section of the settings file over *bindings, line
// by line. B_BAD_VALUE at the first line that does not parse, with
// "PATH:LINE: expected ..." in *problem.
status_t ApplyBindings(const kit::SettingsFile& file, Bindings* bindings, std::string* problem);

// A kernel key name (KEY_PLAYPAUSE) or a key code (164, 0xa4) from 1 to
// KEY_MAX; nullopt otherwise.
std::optional<uint16> ParseEvdevKey(std::string_view name);

// What a binding's value names: a key, a command, "volume N", or "none"
// (nullopt in *action, for unbinding). False when it names nothing.
bool ParseBindingAction(std::string_view value, std::optional<RemoteAction>* action);

}  // namespace remote
