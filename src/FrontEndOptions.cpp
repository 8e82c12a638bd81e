/*
 * Turns option words into checked (variable, value) pairs, and settings-file words into
 * environment variables by the same route. ParseFrontEndOptions walks the words with getopt_long,
 * looks each code up in kSettings and runs that row's check; it only collects pairs and leaves the
 * environment alone. ApplyFrontEndSettings feeds it one file word at a time and sets just the
 * variables that are still unset. For the command line to win, its pairs must therefore be in the
 * environment before the file is applied.
 */
#include "FrontEndOptions.h"

#include "PlayerTimeout.h"

#include <ArgumentVector.h>
#include <SettingsOptions.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <getopt.h>

namespace frontend {

namespace {

// Codes for long-only options start above any character value, so they cannot collide with a short
// option's letter. Help uses 'h' itself, which makes -h and --help arrive as the same code.
enum OptionCode : int {
    kDisplay = 1000,
    kScreen,
    kSnapshot,
    kHideAfter,
    kPlayerTimeout,
    kConfig,
    kVersion,
    kHelp = 'h',
};

// getopt_long finds the end of the table by the entry of nulls, so it must stay last.
constexpr option kOptions[] = {
    { "display", required_argument, nullptr, kDisplay },
    { "screen", required_argument, nullptr, kScreen },
    { "snapshot", required_argument, nullptr, kSnapshot },
    { "hide-after", required_argument, nullptr, kHideAfter },
    { "player-timeout", required_argument, nullptr, kPlayerTimeout },
    { "config", required_argument, nullptr, kConfig },
    { "help", no_argument, nullptr, kHelp },
    { "version", no_argument, nullptr, kVersion },
    { nullptr, 0, nullptr, 0 },
};

constexpr std::string_view kNotSettings[] = { "help", "version", "config" };

// Ties an option's code to its variable and its check. A new setting needs a row in kSettings as
// well as one in kOptions: without the former its value is neither checked nor stored.
struct Setting {
    int code;
    const char* variable;
    const char* expected;  // what a bad value is told
    bool (*valid)(std::string_view value);
};

bool IsSide(std::string_view text)
{
    // from_chars stops at the first character that is no digit, hence the test on end: "1920"
    // passes, "1920px" does not. Empty text is an error, so text[0] is read only when there is
    // one; "0800" is refused for its leading zero.
    int side = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    return error == std::errc() && end == text.data() + text.size() && side > 0 && text[0] != '0';
}

const Setting kSettings[] = {
    { kDisplay, "QUORVANT_DISPLAY", "sdl or headless",
        [](std::string_view v) { return v == "sdl" || v == "headless"; } },
    { kScreen, "QUORVANT_SCREEN", "WIDTHxHEIGHT, such as 1920x1080",
        [](std::string_view v) {
            // Only the first 'x' splits the text: "1x2x3" leaves "2x3" for the second side, which
            // IsSide refuses.
            const size_t cross = v.find('x');
            return cross != std::string_view::npos && IsSide(v.substr(0, cross))
                && IsSide(v.substr(cross + 1));
        } },
    { kSnapshot, "QUORVANT_SNAPSHOT", "a file name",
        [](std::string_view v) { return !v.empty(); } },
    { kHideAfter, kHideAfterVariable, "a number of seconds (0 never hides)",
        [](std::string_view v) {
            bigtime_t period = 0;
            return ParseHideAfter(v, &period) == B_OK;
        } },
    { kPlayerTimeout, kPlayerTimeoutVariable, "a number of seconds from 0.01 to 60",
        [](std::string_view v) {
            // The copy supplies the terminating zero that ParsePlayerTimeout relies on and a
            // string_view does not promise.
            bigtime_t timeout = 0;
            return ParsePlayerTimeout(std::string(v).c_str(), &timeout) == B_OK;
        } },
};

// Null for a code that sets no variable: --help, --version and --config.
const Setting* SettingOf(int code)
{
    for (const Setting& setting : kSettings) {
        if (setting.code == code)
            return &setting;
    }
    return nullptr;
}

std::string LongName(int code)
{
    for (const option& entry : kOptions) {
        if (entry.name != nullptr && entry.val == code)
            return std::string("--").append(entry.name);
    }
    return std::string("-").append(1, char(code));
}

// getopt_long's ':' (a value missing) and '?' (unknown, or a value given
// to a flag), worded as the other programs word them.
std::string Refusal(int code, int option, std::string_view word)
{
    if (code == ':')
        return "option " + LongName(option) + " needs a value (try --help)";
    if (!word.starts_with("--"))
        return "unknown option '-" + std::string(1, char(option)) + "' (try --help)";
    // For a long option, optopt is the flag's code when a flag was given a value, and 0 when the
    // name is unknown. So "--help=1" is told that --help takes no value, while "--foo=1" is
    // reported as unknown option '--foo'.
    if (option != 0)
        return "option " + LongName(option) + " takes no value (try --help)";
    return "unknown option '" + std::string(word.substr(0, word.find('='))) + "' (try --help)";
}

}  // namespace

status_t ParseHideAfter(std::string_view text, bigtime_t* period)
{
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds,
        std::chars_format::fixed);
    // The fixed format stops at an exponent, so "1e3" fails the test on end. It still reads "inf"
    // and "nan", and a NaN would slip through both range comparisons, hence isfinite. "1.5" is
    // stored as 1500000.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()
        || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
        return B_BAD_VALUE;
    *period = bigtime_t(std::llround(seconds * 1e6));
    return B_OK;
}

status_t ParseFrontEndOptions(std::span<const std::string_view> words, FrontEndOptions* options,
    std::string* problem)
{
    // getopt_long starts at index 1, so a program name has to stand ahead of the words.
    kit::ArgumentVector argv("quorvant", words);
    // Results gather here and are moved out only at the very end, so a refusal leaves *options as
    // it was.
    FrontEndOptions parsed;
    // Needed because ApplyFrontEndSettings parses many times in one process, and getopt would
    // otherwise go on from where the last call stopped.
    optind = 0;  // start over, as for a fresh process
    opterr = 0;  // the problems are worded here
    int code;
    // '+': the first word that is not an option ends them, and is refused.
    while ((code = getopt_long(argv.Count(), argv.Get(), "+:h", kOptions, nullptr)) != -1) {
        if (code == ':' || code == '?') {
            *problem = Refusal(code, optopt, argv.Get()[optind - 1]);
            return B_BAD_VALUE;
        }
        if (code == kHelp) {
            parsed.help = true;
        } else if (code == kVersion) {
            parsed.version = true;
        } else if (const Setting* setting = SettingOf(code)) {
            if (!setting->valid(optarg)) {
                *problem = LongName(code) + " needs " + setting->expected + ", not '" + optarg
                    + "' (try --help)";
                return B_BAD_VALUE;
            }
            // The value is copied, so it outlives argv. An option given twice adds two pairs, in
            // the order given.
            parsed.settings.emplace_back(setting->variable, optarg);
        }
    }
    // Words left over begin with the first one that is not an option, or with whatever follows
    // "--".
    if (optind < argv.Count()) {
        *problem = "unexpected argument '" + std::string(argv.Get()[optind]) + "' (try --help)";
        return B_BAD_VALUE;
    }
    // Counts words, not options, so even "--help --help" is refused.
    if ((parsed.help || parsed.version) && words.size() > 1) {
        *problem = "--help and --version take no other arguments (try --help)";
        return B_BAD_VALUE;
    }
    *options = std::move(parsed);
    return B_OK;
}

// Words take effect one by one: when a later one is refused, the variables set by those before it
// stay set.
status_t ApplyFrontEndSettings(const kit::SettingsFile& file, std::string* problem)
{
    std::vector<kit::SettingsWord> words;
    // The count leaves out the closing entry of nulls, which only getopt_long needs.
    if (kit::SettingsWords(file, "quorvant", { kOptions, std::size(kOptions) - 1 }, kNotSettings,
            &words, problem)
        != B_OK)
        return B_BAD_VALUE;
    for (const kit::SettingsWord& word : words) {
        const std::string_view view[] = { word.word };
        FrontEndOptions one;
        std::string wordProblem;
        if (ParseFrontEndOptions(view, &one, &wordProblem) != B_OK) {
            *problem = kit::SettingsWordProblem(file, word, wordProblem);
            return B_BAD_VALUE;
        }
        // The final 0 keeps a variable that already exists, so the environment beats the file, and
        // of two words for one variable the first wins.
        for (const auto& [variable, value] : one.settings)
            setenv(variable, value.c_str(), 0);
    }
    return B_OK;
}

std::string FrontEndUsage()
{
    // The default of 0.5 seconds repeats kDefaultPlayerTimeout, and the ranges and names repeat
    // the tables above; change them together.
    return "usage: quorvant [--display sdl|headless] [--screen WxH] [--snapshot FILE]\n"
           "                [--hide-after SECONDS] [--player-timeout SECONDS] [--config FILE]\n"
           "       quorvant --help | --version\n"
           "\n"
           "A full-screen front end for quorvant-player, worked by the keys that\n"
           "quorvant-remote sends (and, on a desktop, the arrow keys, Enter, Esc and\n"
           "Backspace). It starts hidden; OK shows it.\n"
           "\n"
           "  --display sdl|headless   a window (or the console), or a screen in memory\n"
           "                           (QUORVANT_DISPLAY)\n"
           "  --screen WxH             the in-memory screen's size (QUORVANT_SCREEN)\n"
           "  --snapshot FILE          where SIGUSR1 writes the in-memory screen as PNG\n"
           "                           (QUORVANT_SNAPSHOT)\n"
           "  --hide-after SECONDS     hide the shown window after this long without a\n"
           "                           key; 0, the default, never (QUORVANT_HIDE_AFTER)\n"
           "  --player-timeout SECONDS how long to wait for each answer of the player\n"
           "                           (QUORVANT_PLAYER_TIMEOUT; default 0.5)\n"
           "  --config FILE            read the [quorvant] section of FILE instead of\n"
           "                           ~/.config/quorvant/quorvant.conf\n"
           "  -h, --help               print this help and exit\n"
           "      --version            print the version and exit\n"
           "\n"
           "The command line wins over the environment, the environment over the\n"
           "settings file; see quorvant(1).\n";
}

}  // namespace frontend
