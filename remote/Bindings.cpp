/*
 * Keeps two separate tables, one keyed by lircd's button text and one by numeric key code, and
 * answers lookups from them. Defaults fills both from a single list. ApplyBindings then feeds the
 * settings lines in order to Apply, which parses a whole line before it touches a table, so a
 * later line wins over an earlier one and over the built-in entry for the same button.
 */
#include "Bindings.h"

#include <linux/input-event-codes.h>

#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

namespace remote {

namespace {

using Kind = PlayerCommand::Kind;

struct KeyName {
    std::string_view name;
    uint16 code;
};

// Every KEY_* the kernel's header names, generated from it at build time.
constexpr KeyName kKernelKeys[] = {
#include "EvdevKeyNames.inc"
};

struct DefaultBinding {
    std::string_view name;  // the kernel's name, which lircd's namespace shares
    RemoteAction action;
};

// Built on the first call and shared by later ones. The names are distinct, so the emplace calls
// in Defaults, which would keep the first of two equal keys, drop no row.
const std::vector<DefaultBinding>& DefaultTable()
{
    static const std::vector<DefaultBinding> table {
        { "KEY_UP", RemoteKey::Up },
        { "KEY_DOWN", RemoteKey::Down },
        { "KEY_OK", RemoteKey::Ok },
        { "KEY_SELECT", RemoteKey::Ok },
        { "KEY_ENTER", RemoteKey::Ok },
        { "KEY_BACK", RemoteKey::Cancel },
        { "KEY_ESC", RemoteKey::Cancel },
        { "KEY_EXIT", RemoteKey::Cancel },
        { "KEY_PLAYPAUSE", PlayerCommand { Kind::Toggle } },
        { "KEY_PLAY", PlayerCommand { Kind::Play } },
        { "KEY_PAUSE", PlayerCommand { Kind::Pause } },
        { "KEY_STOP", PlayerCommand { Kind::Stop } },
        { "KEY_STOPCD", PlayerCommand { Kind::Stop } },
        { "KEY_NEXTSONG", PlayerCommand { Kind::Next } },
        { "KEY_PREVIOUSSONG", PlayerCommand { Kind::Previous } },
        { "KEY_VOLUMEUP", PlayerCommand { Kind::VolumeUp } },
        { "KEY_VOLUMEDOWN", PlayerCommand { Kind::VolumeDown } },
        { "KEY_MUTE", PlayerCommand { Kind::Mute } },
    };
    return table;
}

// An exact, case-sensitive match by linear scan. Only building and parsing bindings come through
// here; ForKeyCode looks a pressed key up by number.
std::optional<uint16> KernelCode(std::string_view name)
{
    for (const KeyName& key : kKernelKeys) {
        if (key.name == name)
            return key.code;
    }
    return std::nullopt;
}

bool IsButtonName(std::string_view name)
{
    if (name.empty() || name.size() > 128)
        return false;
    for (char c : name) {
        if (c <= ' ' || c == '\x7f')
            return false;
    }
    return true;
}

std::string_view Trimmed(std::string_view text)
{
    // The cast matters: isspace is undefined for a negative char. Text that is all whitespace ends
    // up empty.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

constexpr std::string_view kExpectedKey
    = "a button as lirc.NAME (an lircd button name) or evdev.KEY (KEY_* as in "
      "linux/input-event-codes.h, or a key code)";
constexpr std::string_view kExpectedAction
    = "up, down, ok, cancel, prev, play, pause, toggle, stop, next, volume-up, "
      "volume-down, mute, volume N (0 to 100) or none";

}  // namespace

Bindings Bindings::Defaults()
{
    Bindings bindings;
    for (const DefaultBinding& binding : DefaultTable()) {
        bindings.fLirc.emplace(std::string(binding.name), binding.action);
        // A name the kernel table lacks is still bound for lircd and merely gets no evdev entry.
        if (const std::optional<uint16> code = KernelCode(binding.name))
            bindings.fEvdev.emplace(*code, binding.action);
    }
    return bindings;
}

// The pointer leads into the map. It stays good while other buttons change, but an Apply for this
// same button erases the entry behind it.
const RemoteAction* Bindings::ForLircName(std::string_view name) const
{
    const auto found = fLirc.find(name);
    return found == fLirc.end() ? nullptr : &found->second;
}

const RemoteAction* Bindings::ForKeyCode(uint16 code) const
{
    const auto found = fEvdev.find(code);
    return found == fEvdev.end() ? nullptr : &found->second;
}

status_t Bindings::Apply(std::string_view key, std::string_view value, std::string* expected)
{
    // Only the first dot splits, so "lirc.a.b" means the button "a.b". With no dot the button is
    // empty, and IsButtonName turns the line down.
    const size_t dot = key.find('.');
    const std::string_view source = key.substr(0, dot);
    const std::string_view button = dot == std::string_view::npos ? "" : key.substr(dot + 1);
    std::optional<RemoteAction> action;
    if ((source != "lirc" && source != "evdev") || !IsButtonName(button)) {
        *expected = "expected " + std::string(kExpectedKey) + ", not '" + std::string(key) + "'";
        return B_BAD_VALUE;
    }
    // Set only for an evdev line, so further down it also tells which of the two tables to change.
    std::optional<uint16> code;
    if (source == "evdev" && !(code = ParseEvdevKey(button))) {
        *expected = "expected a kernel key name (KEY_* as in linux/input-event-codes.h) or a "
                    "key code from 1 to "
            + std::to_string(KEY_MAX) + ", not '" + std::string(button) + "'";
        return B_BAD_VALUE;
    }
    // Parsed before either table is touched, so a line that fails leaves the old binding in place.
    if (!ParseBindingAction(value, &action)) {
        *expected = "expected " + std::string(kExpectedAction) + " after '" + std::string(key)
            + " =', not '" + std::string(value) + "'";
        return B_BAD_VALUE;
    }
    if (code) {
        // Erased first because emplace does not overwrite. An empty action, from "none", stops
        // after the erase, which is the unbinding. Names and codes meet here: evdev.KEY_PLAYPAUSE
        // and evdev.164 change the same entry.
        fEvdev.erase(*code);
        if (action)
            fEvdev.emplace(*code, *action);
    } else {
        const auto found = fLirc.find(button);
        if (found != fLirc.end())
            fLirc.erase(found);
        if (action)
            fLirc.emplace(std::string(button), *action);
    }
    return B_OK;
}

status_t ApplyBindings(const kit::SettingsFile& file, Bindings* bindings, std::string* problem)
{
    for (const kit::SettingsEntry& entry : file.Section("bindings")) {
        std::string expected;
        // Lines before the bad one stay applied, so on failure *bindings is partly changed.
        if (bindings->Apply(entry.key, entry.value, &expected) != B_OK) {
            *problem = file.LineProblem(entry.line, expected);
            return B_BAD_VALUE;
        }
    }
    return B_OK;
}

std::optional<uint16> ParseEvdevKey(std::string_view name)
{
    if (const std::optional<uint16> code = KernelCode(name))
        return code;
    int base = 10;
    // "0xa4" loses its prefix and is read in base 16, giving 164. A bare "0x" is too short for
    // this branch and fails below, as the decimal parse stops at the x.
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        name.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value, base);
    // The end check refuses trailing characters such as "164x", and a number too large for
    // unsigned arrives as an error. The limit of KEY_MAX also makes the narrowing to uint16
    // lossless.
    if (name.empty() || error != std::errc() || end != name.data() + name.size() || value == 0
        || value > KEY_MAX)
        return std::nullopt;
    return uint16(value);
}

bool ParseBindingAction(std::string_view value, std::optional<RemoteAction>* action)
{
    value = Trimmed(value);
    if (value == "none") {
        action->reset();
        return true;
    }
    if (const std::optional<RemoteKey> key = ParseKeyName(value)) {
        *action = *key;
        return true;
    }
    if (const std::optional<PlayerCommand> command = ParseCommandName(value)) {
        *action = *command;
        return true;
    }
    // For "volume 30" the space is at 6: "volume" goes to NamesSetVolume and " 30", trimmed, to
    // ParseVolumeLevel. A level that does not parse falls through to false.
    const size_t space = value.find(' ');
    if (space != std::string_view::npos && NamesSetVolume(value.substr(0, space))) {
        if (const std::optional<int32> level = ParseVolumeLevel(Trimmed(value.substr(space)))) {
            *action = PlayerCommand { Kind::SetVolume, *level };
            return true;
        }
    }
    return false;
}

}  // namespace remote
