// The button tables: what the built-in bindings give each source, and how a
// [bindings] line binds, rebinds, unbinds or is refused.
#include "Bindings.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using remote::ActionName;
using remote::Bindings;
using remote::ParseEvdevKey;
using remote::RemoteAction;

namespace {

std::optional<std::string> Lirc(const Bindings& bindings, const std::string& name)
{
    const RemoteAction* action = bindings.ForLircName(name);
    return action ? std::optional(ActionName(*action)) : std::nullopt;
}

std::optional<std::string> Evdev(const Bindings& bindings, uint16 code)
{
    const RemoteAction* action = bindings.ForKeyCode(code);
    return action ? std::optional(ActionName(*action)) : std::nullopt;
}

}  // namespace

TEST(Bindings, DefaultsBindTheSameNamesForBothSources)
{
    const Bindings bindings = Bindings::Defaults();
    const struct {
        const char* name;
        uint16 code;
        std::optional<std::string> action;
    } cases[] = {
        { "KEY_UP", KEY_UP, "up" },
        { "KEY_DOWN", KEY_DOWN, "down" },
        { "KEY_OK", KEY_OK, "ok" },
        { "KEY_SELECT", KEY_SELECT, "ok" },
        { "KEY_ENTER", KEY_ENTER, "ok" },
        { "KEY_BACK", KEY_BACK, "cancel" },
        { "KEY_ESC", KEY_ESC, "cancel" },
        { "KEY_EXIT", KEY_EXIT, "cancel" },
        { "KEY_PLAYPAUSE", KEY_PLAYPAUSE, "toggle" },
        { "KEY_PLAY", KEY_PLAY, "play" },
        { "KEY_PAUSE", KEY_PAUSE, "pause" },
        { "KEY_STOP", KEY_STOP, "stop" },
        { "KEY_STOPCD", KEY_STOPCD, "stop" },
        { "KEY_NEXTSONG", KEY_NEXTSONG, "next" },
        { "KEY_PREVIOUSSONG", KEY_PREVIOUSSONG, "prev" },
        { "KEY_VOLUMEUP", KEY_VOLUMEUP, "volume-up" },
        { "KEY_VOLUMEDOWN", KEY_VOLUMEDOWN, "volume-down" },
        { "KEY_MUTE", KEY_MUTE, "mute" },
        { "KEY_LEFT", KEY_LEFT, std::nullopt },
        { "KEY_PLAYCD", KEY_PLAYCD, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lirc(bindings, c.name), c.action);
        EXPECT_EQ(Evdev(bindings, c.code), c.action);
    }
    // lircd's names are case-sensitive, and only whole names count.
    for (const char* name : { "key_up", "KEY_UPX", "", "KEY_UP " })
        EXPECT_EQ(Lirc(bindings, name), std::nullopt) << name;
}

// One file's worth of lines, applied in order: each source is changed on
// its own, later lines win, "none" unbinds.
TEST(Bindings, LinesBindRebindAndUnbindPerSource)
{
    Bindings bindings = Bindings::Defaults();
    const std::pair<const char*, const char*> lines[] = {
        { "lirc.KEY_RED", "toggle" },        // a name only this remote has
        { "lirc.KEY_UP", "down" },           // rebind, lircd only
        { "evdev.KEY_F5", "volume 30" },     // by the kernel's name
        { "evdev.0x42", "ok" },              // by code (KEY_F8)
        { "evdev.1", "none" },               // KEY_ESC, unbound
        { "lirc.KEY_MUTE", "none" },         // unbind a media key
        { "evdev.KEY_SCREENLOCK", "Next" },  // a kernel alias, any case of the action
        { "lirc.KEY_RED", "  stop  " },      // a later line wins
        { "lirc.KEY_GONE", "none" },         // unbinding what was never bound is fine
    };
    for (const auto& [key, value] : lines) {
        std::string expected;
        EXPECT_EQ(bindings.Apply(key, value, &expected), B_OK)
            << key << " = " << value << ": " << expected;
    }
    EXPECT_EQ(Lirc(bindings, "KEY_RED"), "stop");
    EXPECT_EQ(Lirc(bindings, "KEY_UP"), "down");
    EXPECT_EQ(Evdev(bindings, KEY_UP), "up");
    EXPECT_EQ(Evdev(bindings, KEY_F5), "volume 30");
    EXPECT_EQ(Lirc(bindings, "KEY_F5"), std::nullopt);
    EXPECT_EQ(Evdev(bindings, KEY_F8), "ok");
    EXPECT_EQ(Evdev(bindings, KEY_ESC), std::nullopt);
    EXPECT_EQ(Lirc(bindings, "KEY_ESC"), "cancel");
    EXPECT_EQ(Lirc(bindings, "KEY_MUTE"), std::nullopt);
    EXPECT_EQ(Evdev(bindings, KEY_MUTE), "mute");
    EXPECT_EQ(Evdev(bindings, KEY_COFFEE), "next");
}

TEST(Bindings, RefusesALineSayingWhatItExpected)
{
    const struct {
        const char* key;
        const char* value;
        const char* says;
    } cases[] = {
        { "KEY_UP", "up", "lirc.NAME" },  // no source
        { "cec.KEY_UP", "up", "lirc.NAME" },
        { "lirc.", "up", "lirc.NAME" },
        { "evdev.KEY_NOPE", "up", "kernel key name" },
        { "evdev.0", "up", "from 1 to" },
        { "evdev.99999", "up", "from 1 to" },
        { "evdev.12a", "up", "kernel key name" },
        { "evdev.KEY_UP", "", "expected up, down" },
        { "evdev.KEY_UP", "sideways", "not 'sideways'" },
        { "lirc.KEY_UP", "volume", "volume N (0 to 100)" },
        { "lirc.KEY_UP", "volume 101", "volume N" },
        { "lirc.KEY_UP", "up down", "not 'up down'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        Bindings bindings = Bindings::Defaults();
        std::string expected;
        EXPECT_EQ(bindings.Apply(c.key, c.value, &expected), B_BAD_VALUE);
        EXPECT_NE(expected.find(c.says), std::string::npos) << expected;
        EXPECT_EQ(Lirc(bindings, "KEY_UP"), "up");  // a refused line changes nothing
        EXPECT_EQ(Evdev(bindings, KEY_UP), "up");
    }
    EXPECT_EQ(ParseEvdevKey("KEY_OK"), KEY_OK);
    EXPECT_EQ(ParseEvdevKey(std::to_string(KEY_MAX)), KEY_MAX);
}
