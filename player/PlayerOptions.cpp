/*
 * Turns the words after the program's name into a PlayerOptions, or into one line saying what is
 * wrong with them. ParseOptions runs getopt_long over the words and hands each code to a Parser,
 * which gathers the choices in a PlayerOptions of its own and stops at the first problem. Words
 * left over are then matched with the chosen source, and the combination as a whole is checked
 * last. The caller's PlayerOptions is written after all of that has passed, so a refused command
 * line leaves it untouched.
 */
#include "PlayerOptions.h"

#include <ArgumentVector.h>

#include <charconv>
#include <cmath>
#include <vector>

#include <getopt.h>

namespace player {

namespace {

// Counting from 1000 keeps the codes from kDemo to kConfig clear of ':' and '?', which getopt_long
// returns for problems. kHelp is the letter itself, so -h and --help reach the same case.
enum OptionCode : int {
    kDemo = 1000,
    kPlaylist,
    kMpd,
    kMpris,
    kAdvanceEvery,
    kConfig,
    kHelp = 'h',
    kVersion
};

constexpr option kOptions[] = {
    { "demo", no_argument, nullptr, kDemo },
    { "playlist", required_argument, nullptr, kPlaylist },
    { "mpd", optional_argument, nullptr, kMpd },
    { "mpris", optional_argument, nullptr, kMpris },
    { "advance-every", required_argument, nullptr, kAdvanceEvery },
    { "config", required_argument, nullptr, kConfig },
    { "help", no_argument, nullptr, kHelp },
    { "version", no_argument, nullptr, kVersion },
    { nullptr, 0, nullptr, 0 },
};

// Messages name an option by its table entry, so kPlaylist reads "--playlist". A code with no
// entry is shown as a short option letter.
std::string LongName(int code)
{
    for (const option& entry : kOptions) {
        if (entry.name != nullptr && entry.val == code)
            return std::string("--").append(entry.name);
    }
    return std::string("-").append(1, char(code));
}

bool ParseSeconds(std::string_view text, bigtime_t* period)
{
    double seconds = 0;
    // The whole text must be a number: "2.5" gives 2500000 microseconds, while "20s" stops before
    // the 's' and is refused. from_chars also accepts "inf" and "nan"; NaN would pass both range
    // comparisons, hence the isfinite test. The one-year cap keeps the product well within 64
    // bits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds)
        || seconds < 0 || seconds > 86400.0 * 365)
        return false;
    *period = bigtime_t(std::llround(seconds * 1e6));
    return true;
}

// Holds the state of one parse. A method that returns false has put its reason in *fProblem, and
// the parse ends there.
class Parser {
public:
    explicit Parser(std::string* problem) : fProblem(problem) {}

    bool Option(int code, const char* value);
    bool Refuse(int code, int option, std::string_view word);
    bool Operands(std::span<char*> operands);
    bool Consistent();
    PlayerOptions& Result() { return fParsed; }
    bool SourceChosen() const { return fSourceChosen; }
    bool AdvanceGiven() const { return fAdvanceGiven; }

private:
    // Returns false so that a caller can report and refuse in one return statement.
    bool Fail(std::string problem)
    {
        *fProblem = std::move(problem);
        return false;
    }
    bool Choose(PlayerOptions::Source source);
    bool MpdAddressFrom(std::string_view text);
    bool MprisNameFrom(std::string_view text);

    std::string* fProblem;
    PlayerOptions fParsed;
    // Demo is also the default source, so fParsed.source alone cannot tell "--demo" from no choice
    // at all.
    bool fSourceChosen = false;
    bool fAdvanceGiven = false;
    // Shared by --mpd and --mpris: true once the value came after '=', in which case Operands
    // takes no further word as the address or name.
    bool fMpdValueGiven = false;
};

bool Parser::Option(int code, const char* value)
{
    switch (code) {
    case kDemo:
        return Choose(PlayerOptions::Source::Demo);
    case kPlaylist:
        if (value[0] == '\0')
            return Fail("--playlist needs a file");
        fParsed.playlistPath = value;
        return Choose(PlayerOptions::Source::Playlist);
    case kMpd:
        fMpdValueGiven = value != nullptr;
        // Choose runs first, so a clash with an earlier source is reported ahead of a bad address.
        // A null value means that no '=' was given; the address may still follow as an operand, or
        // stay unset.
        return Choose(PlayerOptions::Source::Mpd) && (value == nullptr || MpdAddressFrom(value));
    case kMpris:
        fMpdValueGiven = value != nullptr;
        return Choose(PlayerOptions::Source::Mpris) && (value == nullptr || MprisNameFrom(value));
    case kAdvanceEvery:
        fAdvanceGiven = true;
        // Faster than ten a second would only burn the processor.
        return (ParseSeconds(value, &fParsed.advancePeriod)
                   && (fParsed.advancePeriod == 0 || fParsed.advancePeriod >= 100000))
            || Fail("--advance-every needs a number of seconds, at least 0.1 (0 turns it off)");
    case kConfig:
        return true;  // read before the other options, see SettingsFile.h
    case kHelp:
        fParsed.help = true;
        return true;
    case kVersion:
        fParsed.version = true;
        return true;
    }
    return Fail("unknown option (try --help)");
}

// What getopt_long flags: ':' a value missing, '?' an option unknown or
// given a value it does not take.
bool Parser::Refuse(int code, int option, std::string_view word)
{
    // The leading ':' in the option string passed to getopt_long makes a missing value arrive as
    // ':' instead of '?'.
    if (code == ':') {
        const char* value = option == kPlaylist || option == kConfig ? "FILE"
            : option == kAdvanceEvery                                ? "SECONDS"
                                                                     : "value";
        return Fail("option " + LongName(option) + " is missing its " + value + " (try --help)");
    }
    if (!word.starts_with("--"))
        return Fail("unknown option '-" + std::string(1, char(option)) + "' (try --help)");
    // For a long option, getopt_long leaves the option's code in optopt when it is known but was
    // given a value, as in "--demo=1", and 0 when the name is not recognised.
    if (option != 0)
        return Fail("option " + LongName(option) + " takes no value");
    // Cut at '=' so that "--colour=red" is reported as '--colour'; without '=' the whole word is
    // kept.
    return Fail(
        "unknown option '" + std::string(word.substr(0, word.find('='))) + "' (try --help)");
}

// Runs after the last option, because whether a left-over word is an address, a name or a mistake
// depends on the source finally chosen.
bool Parser::Operands(std::span<char*> operands)
{
    // The one word --mpd may take without '=' ("--mpd music-box:6600").
    if (operands.size() == 1 && fParsed.source == PlayerOptions::Source::Mpd && !fMpdValueGiven)
        return MpdAddressFrom(operands[0]);
    if (operands.size() == 1 && fParsed.source == PlayerOptions::Source::Mpris && !fMpdValueGiven)
        return MprisNameFrom(operands[0]);
    if (!operands.empty())
        return Fail("unexpected argument '" + std::string(operands[0]) + "' (try --help)");
    return true;
}

// Checked at the end, so "--advance-every 5 --mpd" and "--mpd --advance-every 5" are refused
// alike.
bool Parser::Consistent()
{
    if (fAdvanceGiven && fParsed.source == PlayerOptions::Source::Mpd)
        return Fail("--advance-every applies to --demo and --playlist, not to --mpd");
    if (fAdvanceGiven && fParsed.source == PlayerOptions::Source::Mpris)
        return Fail("--advance-every applies to --demo and --playlist, not to --mpris");
    return true;
}

// Naming the same source twice is accepted, and with two --playlist options the later path stands.
// Two different sources are refused.
bool Parser::Choose(PlayerOptions::Source source)
{
    if (fSourceChosen && fParsed.source != source)
        return Fail("choose one of --demo, --playlist, --mpd and --mpris");
    fSourceChosen = true;
    fParsed.source = source;
    return true;
}

bool Parser::MpdAddressFrom(std::string_view text)
{
    MpdAddress address;
    if (MpdAddress::Parse(text, &address) != B_OK)
        return Fail("--mpd: not an MPD address (HOST[:PORT], /path/socket or @name)");
    fParsed.mpdAddress = std::move(address);
    return true;
}

// The rest of a bus name after "org.mpris.MediaPlayer2.": elements of
// letters, digits, '_' and '-', joined by dots ("vlc", "mpv.instance42").
bool Parser::MprisNameFrom(std::string_view text)
{
    // The empty test comes first because front() and back() need at least one character. No
    // leading, trailing or doubled dot means that no element is empty. With the 23 characters of
    // "org.mpris.MediaPlayer2." in front, 200 more stay below the 255 that D-Bus allows for a bus
    // name.
    bool valid = !text.empty() && text.size() <= 200 && text.front() != '.' && text.back() != '.'
        && text.find("..") == std::string_view::npos;
    for (const char c : text) {
        valid = valid
            && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == '.');
    }
    if (!valid)
        return Fail("--mpris: not a player name (what follows org.mpris.MediaPlayer2., "
                    "such as vlc or mpv)");
    fParsed.mprisName = std::string(text);
    return true;
}

}  // namespace

status_t ParseOptions(std::span<const std::string_view> arguments, PlayerOptions* options,
    std::string* problem)
{
    // getopt_long takes the first word as the program's name and starts reading at the second, so
    // a name has to stand in front of the arguments.
    kit::ArgumentVector argv("quorvant-player", arguments);
    Parser parser(problem);
    // ApplySettings parses several times in one process; without this reset a later scan would
    // resume where the previous one ended.
    optind = 0;  // start over, as for a fresh process
    opterr = 0;  // the problems are worded here
    int code;
    while ((code = getopt_long(argv.Count(), argv.Get(), ":h", kOptions, nullptr)) != -1) {
        // After a problem, optind is already past the word at fault, so the word before it is the
        // one to quote. optopt then holds the option concerned, whereas optarg holds the value of
        // an accepted one.
        const bool accepted = code == ':' || code == '?'
            ? parser.Refuse(code, optopt, argv.Get()[optind - 1])
            : parser.Option(code, optarg);
        if (!accepted)
            return B_BAD_VALUE;
    }
    // getopt_long moves words that are not options behind the options, so everything from optind
    // on is an operand, even one typed between two options.
    if (!parser.Operands({ argv.Get() + optind, size_t(argv.Count() - optind) })
        || !parser.Consistent())
        return B_BAD_VALUE;
    *options = std::move(parser.Result());
    // Set after the move, which overwrites the whole struct. ApplySettings reads these flags to
    // tell a value that was given from a default.
    options->sourceGiven = parser.SourceChosen();
    options->advanceGiven = parser.AdvanceGiven();
    return B_OK;
}

std::span<const option> OptionTable()
{
    // Leaves out the all-zero entry that ends the table for getopt_long; a span carries its own
    // length.
    return { kOptions, std::size(kOptions) - 1 };
}

std::string UsageText()
{
    // The figures are plain text and must follow the code: 20 restates the 20000000 microseconds
    // of advancePeriod, and 0.1 the 100000 tested in Parser::Option.
    return "Usage: quorvant-player [--demo | --playlist FILE | --mpd [HOST[:PORT]]\n"
           "                        | --mpris[=NAME]]\n"
           "                       [--advance-every SECONDS] [--config FILE]\n"
           "       quorvant-player --help | --version\n"
           "Answers the Quorvant front end's player requests.\n"
           "\n"
           "  --demo                 a built-in playlist (the default)\n"
           "  --playlist FILE        the titles of FILE, one per line\n"
           "  --mpd [HOST[:PORT]]    an MPD server; HOST may be [PASSWORD@]HOST,\n"
           "                         /path/to/socket or @abstract-socket; without it\n"
           "                         MPD_HOST and MPD_PORT are used as mpc uses them\n"
           "  --mpris[=NAME]         a media player on the D-Bus session bus (VLC, mpv\n"
           "                         with mpv-mpris...): org.mpris.MediaPlayer2.NAME, or\n"
           "                         without NAME the one playing, else the first\n"
           "  --advance-every SECONDS  move to the next entry this often while\n"
           "                         playing (--demo, --playlist; default 20,\n"
           "                         at least 0.1, 0 = never)\n"
           "  --config FILE          read the [player] section of FILE instead of\n"
           "                         ~/.config/quorvant/quorvant.conf\n"
           "  --help                 this text\n"
           "  --version              the version of Quorvant\n";
}

}  // namespace player
