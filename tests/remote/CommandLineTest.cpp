/*
 * Passes lists of words, without the program name, to ParseCommandLine and checks the variant that
 * comes back. It holds either a Command, itself a variant with one type per mode plus help and
 * version, or a CommandLineError with a message. Accepted lines are compared by their parsed
 * fields, refused ones by a piece of their message. Only parsing is tested: no device or socket
 * named here is opened.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace remote;

namespace {

// The views point into words, and args itself is gone on return. A braced list at the call lives
// only until the end of that statement, so a result that is read later must not refer to the
// words.
std::variant<Command, CommandLineError> Parse(const std::vector<std::string>& words)
{
    const std::vector<std::string_view> args(words.begin(), words.end());
    return ParseCommandLine(args);
}

// The brackets keep word boundaries and empty words visible in a failure trace: "send" and "" give
// "[send][]", and a name with a space stays one word.
std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += "[" + word + "]";
    return text;
}

}  // namespace

TEST(CommandLine, SendTakesKeyNamesInAnyCase)
{
    const auto parsed = Parse({ "send", "up", "DOWN", "Ok", "cAnCeL", "up" });
    ASSERT_TRUE(std::holds_alternative<Command>(parsed));
    const auto* send = std::get_if<SendCommand>(&std::get<Command>(parsed));
    ASSERT_NE(send, nullptr);
    // Up stands at both ends, so the actions must keep the order of the words and any duplicates.
    const std::vector<RemoteAction> expected
        = { RemoteKey::Up, RemoteKey::Down, RemoteKey::Ok, RemoteKey::Cancel, RemoteKey::Up };
    EXPECT_EQ(send->actions, expected);
}

TEST(CommandLine, SendTakesPlayerCommandsAmongTheKeys)
{
    using Kind = PlayerCommand::Kind;
    // "volume" takes the next word as its level, so the 16 words after "send" make 14 actions. 0
    // and 100 are both ends of the accepted range, and "prev" and "Previous" give the same
    // command.
    const auto parsed = Parse({ "send", "ok", "prev", "Previous", "play", "pause", "toggle", "stop",
        "next", "volume-up", "VOLUME-DOWN", "mute", "volume", "0", "Volume", "100", "down" });
    // The streamed message is evaluated only when the assertion fails, so std::get does not throw
    // on a parsed Command.
    ASSERT_TRUE(std::holds_alternative<Command>(parsed))
        << std::get<CommandLineError>(parsed).message;
    const std::vector<RemoteAction> expected = { RemoteKey::Ok, PlayerCommand { Kind::Previous },
        PlayerCommand { Kind::Previous }, PlayerCommand { Kind::Play },
        PlayerCommand { Kind::Pause }, PlayerCommand { Kind::Toggle }, PlayerCommand { Kind::Stop },
        PlayerCommand { Kind::Next }, PlayerCommand { Kind::VolumeUp },
        PlayerCommand { Kind::VolumeDown }, PlayerCommand { Kind::Mute },
        PlayerCommand { Kind::SetVolume, 0 }, PlayerCommand { Kind::SetVolume, 100 },
        RemoteKey::Down };
    EXPECT_EQ(std::get<SendCommand>(std::get<Command>(parsed)).actions, expected);
}

TEST(CommandLine, ReadsEachModesSettings)
{
    {
        const auto parsed = Parse({ "lirc" });
        const auto* lirc = std::get_if<LircCommand>(&std::get<Command>(parsed));
        ASSERT_NE(lirc, nullptr);
        EXPECT_EQ(lirc->socketPath, "/var/run/lirc/lircd");
    }
    // The value may be the next word or follow "=", and "--sock" shows that a shortened option
    // name is accepted. In the last case "--grab" is taken as the value of the first --socket, not
    // as an option, and the later --socket then replaces it.
    for (const auto& words : { std::vector<std::string> { "lirc", "--socket", "/tmp/s" },
             std::vector<std::string> { "lirc", "--socket=/tmp/s" },
             std::vector<std::string> { "lirc", "--sock", "/tmp/s" },
             std::vector<std::string> { "lirc", "--socket", "--grab", "--socket=/tmp/s" } }) {
        SCOPED_TRACE(Joined(words));
        const auto parsed = Parse(words);
        const auto* lirc = std::get_if<LircCommand>(&std::get<Command>(parsed));
        ASSERT_NE(lirc, nullptr);
        EXPECT_EQ(lirc->socketPath, "/tmp/s");
    }
    // --grab counts before or after the device, but "--" ends the options, so with it --grab has
    // to come first.
    for (const auto& [words, grab] :
        { std::pair { std::vector<std::string> { "evdev", "/dev/x" }, false },
            std::pair { std::vector<std::string> { "evdev", "/dev/x", "--grab" }, true },
            std::pair { std::vector<std::string> { "evdev", "--grab", "/dev/x" }, true },
            std::pair { std::vector<std::string> { "evdev", "--", "/dev/x" }, false },
            std::pair { std::vector<std::string> { "evdev", "--grab", "--", "/dev/x" }, true } }) {
        SCOPED_TRACE(Joined(words));
        const auto parsed = Parse(words);
        const auto* evdev = std::get_if<EvdevCommand>(&std::get<Command>(parsed));
        ASSERT_NE(evdev, nullptr);
        EXPECT_EQ(evdev->device, "/dev/x");
        EXPECT_EQ(evdev->grab, grab);
    }
    // An option left out keeps its default without affecting the other. "Fourteen chars" is
    // exactly 14 characters long, the longest name accepted; the refusals below try 15.
    const struct {
        std::vector<std::string> words;
        std::string device, osdName;
    } cecCases[] = {
        { { "cec" }, "/dev/cec0", "Quorvant" },
        { { "cec", "--device", "/dev/cec1" }, "/dev/cec1", "Quorvant" },
        { { "cec", "--osd-name=Living Room", "--device=/dev/cec2" }, "/dev/cec2", "Living Room" },
        { { "cec", "--osd-name", "Fourteen chars" }, "/dev/cec0", "Fourteen chars" },
    };
    for (const auto& c : cecCases) {
        SCOPED_TRACE(Joined(c.words));
        const auto parsed = Parse(c.words);
        const auto* cec = std::get_if<CecCommand>(&std::get<Command>(parsed));
        ASSERT_NE(cec, nullptr);
        EXPECT_EQ(cec->device, c.device);
        EXPECT_EQ(cec->osdName, c.osdName);
    }
    EXPECT_TRUE(std::holds_alternative<TerminalCommand>(std::get<Command>(Parse({ "tty" }))));
    // The "--" is dropped and not read as a key name. If parsing gave anything else, std::get
    // would throw and fail the test.
    EXPECT_EQ(std::get<SendCommand>(std::get<Command>(Parse({ "send", "--", "up" }))).actions,
        std::vector<RemoteAction> { RemoteKey::Up });
}

TEST(CommandLine, HelpAndVersionAnswerOnlyAlone)
{
    // The flag is true where HelpCommand is expected and false for VersionCommand.
    const std::pair<std::vector<std::string>, bool> alone[] = {
        { { "--help" }, true },
        { { "-h" }, true },
        { { "help" }, true },
        { { "--version" }, false },
    };
    for (const auto& [words, help] : alone) {
        SCOPED_TRACE(Joined(words));
        const auto parsed = Parse(words);
        ASSERT_TRUE(std::holds_alternative<Command>(parsed));
        EXPECT_EQ(std::holds_alternative<HelpCommand>(std::get<Command>(parsed)), help);
        EXPECT_EQ(std::holds_alternative<VersionCommand>(std::get<Command>(parsed)), !help);
    }
    // Beside other words they are a mistake, named by its first odd word.
    const std::pair<std::vector<std::string>, std::string> mixed[] = {
        { { "--help", "extra" }, "'extra'" },
        { { "lirc", "--help" }, "'lirc'" },
        { { "evdev", "/dev/x", "-h" }, "'evdev'" },
        { { "send", "--version" }, "'send'" },
        { { "--version", "bogus" }, "'bogus'" },
        { { "help", "me" }, "'me'" },
    };
    // The quotes are part of the text looked for, so the word has to be named as such. With
    // "evdev", "/dev/x", "-h" that is 'evdev', the first word that is not the help option, and not
    // the device path.
    for (const auto& [words, named] : mixed) {
        SCOPED_TRACE(Joined(words));
        const auto parsed = Parse(words);
        ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
        EXPECT_NE(std::get<CommandLineError>(parsed).message.find(named), std::string::npos)
            << std::get<CommandLineError>(parsed).message;
    }
}

TEST(CommandLine, RefusesWhatItDoesNotKnow)
{
    // Each message is a fragment, and one that starts with a mode name also checks that the error
    // says which mode refused. An option of another mode is answered with the mode it belongs to,
    // not as unknown. "0040" is refused although its value lies within 0 to 100, so the spelling
    // of a level matters too. "Caf\xc3\xa9" is only five bytes long and fails on its non-ASCII
    // bytes, not on its length.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        { {}, "no mode" },
        { { "play" }, "unknown mode 'play'" },
        { { "send" }, "at least one key" },
        { { "send", "up", "left", "ok" },
            "unknown key or command 'left' (valid: up, down, ok, cancel; prev, play," },
        { { "send", "" }, "unknown key or command ''" },
        { { "send", "volume" }, "volume needs a level from 0 to 100" },
        { { "send", "volume", "101" }, "volume needs a level from 0 to 100" },
        { { "send", "volume", "4x" }, "volume needs a level" },
        { { "send", "volume", "0040" }, "volume needs a level" },
        { { "send", "volume-up", "volume" }, "volume needs a level" },
        { { "tty", "extra" }, "unexpected argument 'extra'" },
        { { "lirc", "--socket" }, "lirc: --socket needs a path" },
        { { "lirc", "--socket=" }, "needs a path" },
        { { "lirc", "--grab" }, "lirc: --grab is an option of evdev, not of lirc" },
        { { "send", "up", "--socket=/s" }, "send: --socket is an option of lirc" },
        { { "tty", "--grab" }, "tty: --grab is an option of evdev" },
        { { "evdev", "/dev/x", "--socket", "/s" }, "evdev: --socket is an option of lirc" },
        { { "--socket=/s", "lirc" }, "--socket comes after its mode: lirc --socket PATH" },
        { { "lirc", "--bogus" }, "lirc: unknown option '--bogus'" },
        { { "--bogus", "lirc" }, "unknown option '--bogus'" },
        { { "evdev", "-x", "/dev/x" }, "evdev: unknown option '-x'" },
        { { "evdev", "--grab=yes", "/dev/x" }, "evdev: --grab takes no value" },
        { { "send", "--", "--grab" }, "unknown key or command '--grab'" },
        { { "evdev", "--", "" }, "device path is empty" },
        { { "lirc", "/tmp/s" }, "unexpected argument '/tmp/s'" },
        { { "evdev" }, "needs a device path" },
        { { "evdev", "--grab" }, "needs a device path" },
        { { "evdev", "/dev/a", "/dev/b" }, "unexpected argument '/dev/b'" },
        { { "evdev", "/dev/a", "--grap" }, "unknown option '--grap'" },
        { { "cec", "/dev/cec0" }, "cec: unexpected argument '/dev/cec0'" },
        { { "cec", "--device=" }, "cec: --device needs a path" },
        { { "cec", "--osd-name=" }, "1 to 14 printable ASCII characters, not ''" },
        { { "cec", "--osd-name", "Fifteen chars!!" }, "not 'Fifteen chars!!'" },
        { { "cec", "--osd-name", "Caf\xc3\xa9" }, "printable ASCII" },
        { { "cec", "--grab" }, "cec: --grab is an option of evdev" },
        { { "evdev", "/dev/x", "--device=/dev/cec0" }, "evdev: --device is an option of cec" },
        { { "--osd-name=x", "cec" }, "--osd-name comes after its mode: cec --osd-name NAME" },
    };
    for (const auto& [words, message] : cases) {
        SCOPED_TRACE(Joined(words));
        const auto parsed = Parse(words);
        // Stops the whole test at the first line that is wrongly accepted, because the std::get
        // below would throw on a Command.
        ASSERT_TRUE(std::holds_alternative<CommandLineError>(parsed));
        EXPECT_NE(std::get<CommandLineError>(parsed).message.find(message), std::string::npos)
            << std::get<CommandLineError>(parsed).message;
    }
}
