// The settings file's form: which lines are taken and which are refused
// with the file and line named, where the file is looked for, and what a
// missing, odd or unreadable file gives.
#include <SettingsFile.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace std::literals;

TEST(SettingsFile, KeepsEntriesPerSectionInFileOrder)
{
    // Mixes the forms that must be accepted: both comment signs, a blank line, a CRLF ending,
    // blanks around names and values, an empty value and a section that is opened twice.
    const char* text = "# a comment\n"
                       "; another\n"
                       "\n"
                       "[player]\r\n"
                       "  mpd =  127.0.0.1:6600  \n"
                       "[quorvant]\n"
                       "hide-after=30\n"
                       "display =\n"
                       "[ player ]\n"
                       "mpd = music-box\n"
                       "[bindings]\n"
                       "KEY_PLAYPAUSE = toggle now\n";
    kit::SettingsFile file;
    std::string problem;
    ASSERT_EQ(kit::SettingsFile::Parse(text, "f.conf", &file, &problem), B_OK) << problem;
    const auto player = file.Section("player");
    // Both [player] blocks are merged, and the second mpd does not overwrite the first; choosing
    // between duplicates is left to the caller.
    ASSERT_EQ(player.size(), 2u);
    EXPECT_EQ(player[0].key, "mpd");
    EXPECT_EQ(player[0].value, "127.0.0.1:6600");
    // Lines count from 1 and include comments and blank ones: two comments, a blank and the header
    // come before this entry.
    EXPECT_EQ(player[0].line, 5);
    EXPECT_EQ(player[1].value, "music-box");
    EXPECT_EQ(player[1].line, 10);
    const auto frontEnd = file.Section("quorvant");
    ASSERT_EQ(frontEnd.size(), 2u);
    EXPECT_EQ(frontEnd[0].value, "30");
    EXPECT_EQ(frontEnd[1].value, "");
    ASSERT_EQ(file.Section("bindings").size(), 1u);
    EXPECT_EQ(file.Section("bindings")[0].value, "toggle now");
    EXPECT_TRUE(file.Section("remote").empty());
    // Four headers but only three different names: the reopened [player] is listed again.
    EXPECT_EQ(file.Sections().size(), 4u);
}

TEST(SettingsFile, RefusesABadLineNamingFileAndLine)
{
    const struct {
        // A view keeps its length, so the case with a NUL inside reaches the parser whole; as a
        // plain C string it would end at the NUL. In the case before it, the z also ends the \x01
        // escape, since it is no hex digit.
        std::string_view text;
        const char* problem;
    } cases[] = {
        { "mpd = x\n"sv, "f.conf:1: expected a [section] before the first setting" },
        { "[player]\nmpd\n"sv, "f.conf:2: expected a setting as key = value" },
        { "[player]\n= x\n"sv, "f.conf:2: expected a key before '='" },
        { "[player]\nmy key = x\n"sv, "f.conf:2: expected a key of one word" },
        { "\n\n[palyer]\n"sv, "f.conf:3: expected one of the sections [quorvant], [player]" },
        { "[player\n"sv, "f.conf:1: expected a section header" },
        { "[player]\nmpd = a\x01z\n"sv, "f.conf:2: expected text without control" },
        { "[player]\nmpd = a\0b\n"sv, "f.conf:2: expected text without control" },
        { "[remote]\n\n\nx=1\n[a]\n"sv, "f.conf:5:" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kit::SettingsFile file;
        std::string problem;
        EXPECT_EQ(kit::SettingsFile::Parse(c.text, "f.conf", &file, &problem), B_BAD_VALUE);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The table holds just the beginning of each message.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
    kit::SettingsFile file;
    std::string problem;
    // 5000 characters are well past the limit; the test does not pin down the limit itself.
    const std::string longLine = "[player]\nmpd = " + std::string(5000, 'a') + "\n";
    EXPECT_EQ(kit::SettingsFile::Parse(longLine, "f.conf", &file, &problem), B_BAD_VALUE);
    EXPECT_EQ(problem.rfind("f.conf:2: expected a line of at most", 0), 0u) << problem;
}

TEST(SettingsFile, DefaultPathFollowsXdgConfigHomeThenHome)
{
    // An empty or relative XDG_CONFIG_HOME is passed over in favour of HOME, and with neither
    // variable usable the path is empty.
    const struct {
        const char* configHome;
        const char* home;
        const char* path;
    } cases[] = {
        { "/c", "/h", "/c/quorvant/quorvant.conf" },
        { nullptr, "/h", "/h/.config/quorvant/quorvant.conf" },
        { "", "/h", "/h/.config/quorvant/quorvant.conf" },
        { "relative", "/h", "/h/.config/quorvant/quorvant.conf" },
        { nullptr, nullptr, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        testsupport::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(kit::DefaultSettingsPath(), c.path);
    }
}

TEST(SettingsFile, LoadsWhatIsThereAndNamesWhatCannotBeRead)
{
    testsupport::TempDir dir;
    // Points the default path into the temporary directory, so the settings of the user running
    // the tests play no part.
    testsupport::ScopedEnv configHome("XDG_CONFIG_HOME", dir.Path().c_str());
    kit::SettingsFile file;
    std::string problem;
    // No default file is no settings, not a failure.
    EXPECT_EQ(kit::LoadSettings("", &file, &problem), B_OK);
    EXPECT_TRUE(file.Sections().empty());
    {
        // Here the config home is a regular file, so the lookup fails on a path component that is
        // no directory. That counts as having no settings, like a missing file.
        testsupport::WriteFile(dir.File("plain"), "");
        testsupport::ScopedEnv plainHome("XDG_CONFIG_HOME", dir.File("plain").c_str());
        EXPECT_EQ(kit::LoadSettings("", &file, &problem), B_OK) << problem;
    }

    mkdir(dir.File("quorvant").c_str(), 0700);
    testsupport::WriteFile(dir.File("quorvant/quorvant.conf"), "[remote]\nsocket = /s\n");
    ASSERT_EQ(kit::LoadSettings("", &file, &problem), B_OK) << problem;
    EXPECT_EQ(file.Path(), dir.File("quorvant/quorvant.conf"));
    EXPECT_EQ(file.Section("remote").at(0).value, "/s");

    // /dev/null is accepted although it is no regular file, unlike the directory and the fifo
    // below. The empty result also shows that a load replaces the [remote] entry read before.
    EXPECT_EQ(kit::LoadSettings("/dev/null", &file, &problem), B_OK) << "no settings at all";
    EXPECT_TRUE(file.Sections().empty());

    // 2 << 20 is 2 MiB, twice the limit. The fifo made next has no writer, so a plain blocking
    // open for reading would hang the test instead of failing.
    testsupport::WriteFile(dir.File("big"), "[remote]\n" + std::string(2 << 20, '#') + "\n");
    mkfifo(dir.File("fifo").c_str(), 0600);
    const struct {
        std::string path;
        const char* reason;
    } refused[] = {
        { dir.File("missing"), "No such file or directory" },
        { dir.Path(), "not a regular file" },
        { dir.File("fifo"), "not a regular file" },
        { dir.File("big"), "larger than 1 MiB" },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(kit::LoadSettings(c.path, &file, &problem), B_BAD_VALUE);
        EXPECT_EQ(problem, "cannot read settings file " + c.path + ": " + c.reason);
    }
    // Root passes permission checks, so a file with mode 0 would still open and the refusal could
    // not be seen.
    if (geteuid() != 0) {
        testsupport::WriteFile(dir.File("closed"), "[remote]\n");
        chmod(dir.File("closed").c_str(), 0);
        EXPECT_EQ(kit::LoadSettings(dir.File("closed"), &file, &problem), B_BAD_VALUE);
        EXPECT_NE(problem.find("Permission denied"), std::string::npos) << problem;

        // A config home this user may not enter is not theirs: no settings.
        mkdir(dir.File("shut").c_str(), 0700);
        chmod(dir.File("shut").c_str(), 0);
        testsupport::ScopedEnv shutHome("XDG_CONFIG_HOME", dir.File("shut").c_str());
        EXPECT_EQ(kit::LoadSettings("", &file, &problem), B_OK) << problem;
        // Gives the mode back so that the directory can be entered again when the tree is cleared.
        chmod(dir.File("shut").c_str(), 0700);
    }
}

TEST(SettingsFile, FindsConfigOptionAsGetoptWould)
{
    // An unambiguous abbreviation such as --conf counts, other words are skipped, and "--" ends
    // the search. --configure is longer than the option and does not match. An empty value is
    // refused, as LoadSettings would take an empty path for the default file.
    const struct {
        std::vector<std::string_view> words;
        status_t status;
        const char* path;
    } cases[] = {
        { {}, B_OK, "" },
        { { "--mpd", "x" }, B_OK, "" },
        { { "--config", "a.conf" }, B_OK, "a.conf" },
        { { "--demo", "--config=b.conf" }, B_OK, "b.conf" },
        { { "lirc", "--conf", "c.conf" }, B_OK, "c.conf" },
        { { "--", "--config", "a.conf" }, B_OK, "" },
        { { "--config" }, B_BAD_VALUE, "" },
        { { "--config=" }, B_BAD_VALUE, "" },
        { { "--configure", "x" }, B_OK, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.empty() ? "" : c.words.back());
        // Starts with a value that no case expects, so the cases without the option also prove
        // that the path is set to empty.
        std::string path = "unset";
        std::string problem;
        EXPECT_EQ(kit::FindConfigOption(c.words, &path, &problem), c.status);
        if (c.status == B_OK)
            EXPECT_EQ(path, c.path);
        else
            EXPECT_NE(problem.find("--config"), std::string::npos);
    }
}

}  // namespace
