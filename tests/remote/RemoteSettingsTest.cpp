// The [remote] section under the command line: each mode takes its own
// options from the file, the command line's win, and a bad line is named
// by file and line.
#include "RemoteSettings.h"
#include "CommandLine.h"

#include <gtest/gtest.h>

using namespace remote;

namespace {

// Takes the same two steps for each case: the file's text becomes option words, which
// ParseCommandLine then gets beside the real arguments. A failure in the file ends it early, with
// the message both in the returned error and in *problem, so problem must not be null. An error
// from ParseCommandLine itself is only in the returned value.
std::variant<Command, CommandLineError> Resolve(const char* text,
    const std::vector<std::string_view>& args, std::string* problem)
{
    kit::SettingsFile file;
    std::vector<std::string> words;
    if (kit::SettingsFile::Parse(text, "q.conf", &file, problem) != B_OK
        || RemoteSettingsWords(file, &words, problem) != B_OK)
        return CommandLineError { *problem };
    return ParseCommandLine(args, words);
}

// One file with both socket and grab serves lirc, evdev and send, which shows that a setting
// foreign to the chosen mode is passed over rather than refused.
TEST(RemoteSettings, ModesTakeTheirOwnOptionsUnderTheCommandLine)
{
    const char* file = "[remote]\nsocket = /run/lirc/lircd\ngrab = yes\n";
    std::string problem;
    const auto lirc = Resolve(file, { "lirc" }, &problem);
    ASSERT_TRUE(std::holds_alternative<Command>(lirc)) << problem;
    EXPECT_EQ(std::get<LircCommand>(std::get<Command>(lirc)).socketPath, "/run/lirc/lircd");

    const auto overridden = Resolve(file, { "lirc", "--socket", "/mine" }, &problem);
    ASSERT_TRUE(std::holds_alternative<Command>(overridden));
    EXPECT_EQ(std::get<LircCommand>(std::get<Command>(overridden)).socketPath, "/mine");

    // The lirc socket means nothing to evdev and is no error there.
    const auto evdev = Resolve(file, { "evdev", "/dev/input/event3" }, &problem);
    ASSERT_TRUE(std::holds_alternative<Command>(evdev));
    EXPECT_TRUE(std::get<EvdevCommand>(std::get<Command>(evdev)).grab);

    // Read beside the case above, this shows that grab follows the file's value and not merely the
    // presence of the line.
    const auto noGrab = Resolve("[remote]\ngrab = no\n", { "evdev", "/d" }, &problem);
    ASSERT_TRUE(std::holds_alternative<Command>(noGrab));
    EXPECT_FALSE(std::get<EvdevCommand>(std::get<Command>(noGrab)).grab);

    const auto send = Resolve(file, { "send", "ok" }, &problem);
    EXPECT_TRUE(std::holds_alternative<Command>(send));
}

TEST(RemoteSettings, BadLineIsNamedByFileAndLine)
{
    const struct {
        const char* file;
        const char* problem;
    } cases[] = {
        { "[remote]\nsokcet = /s\n", "q.conf:2: unknown setting 'sokcet' in [remote] (expected " },
        { "[remote]\n\nsocket =\n", "q.conf:3: lirc: --socket needs a path" },
        { "[remote]\ngrab = sure\n", "q.conf:2: grab takes yes or no, not 'sure'" },
        { "[remote]\nconfig = other.conf\n", "q.conf:2: unknown setting 'config'" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string problem;
        EXPECT_TRUE(
            std::holds_alternative<CommandLineError>(Resolve(c.file, { "lirc" }, &problem)));
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}

}  // namespace
