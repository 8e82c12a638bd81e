#include "PlayerOptions.h"

#include <charconv>
#include <cmath>

namespace player {

namespace {

// Walks the words, splitting "--name=value" so both spellings read alike.
class ArgumentReader {
public:
    explicit ArgumentReader(std::span<const std::string_view> words) : fWords(words) {}

    bool Next(std::string_view* name)
    {
        if (fAt == fWords.size())
            return false;
        std::string_view word = fWords[fAt++];
        fInlineValue.reset();
        if (const size_t equals = word.find('='); word.starts_with("--") && equals != std::string_view::npos) {
            fInlineValue = word.substr(equals + 1);
            word = word.substr(0, equals);
        }
        *name = word;
        return true;
    }
    bool HasInlineValue() const { return fInlineValue.has_value(); }
    // The value of the option just read: inline, else the next word.
    // An optional value is never taken from a word that is an option.
    std::optional<std::string_view> Value(bool optional)
    {
        if (fInlineValue)
            return fInlineValue;
        if (fAt == fWords.size() || (optional && fWords[fAt].starts_with("-")))
            return std::nullopt;
        return fWords[fAt++];
    }

private:
    std::span<const std::string_view> fWords;
    size_t fAt = 0;
    std::optional<std::string_view> fInlineValue;
};

bool ParseSeconds(std::string_view text, bigtime_t* period)
{
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds)
        || seconds < 0 || seconds > 86400.0 * 365)
        return false;
    *period = bigtime_t(std::llround(seconds * 1e6));
    return true;
}

}  // namespace

status_t ParseOptions(std::span<const std::string_view> arguments, PlayerOptions* options,
    std::string* problem)
{
    PlayerOptions parsed;
    ArgumentReader reader(arguments);
    bool sourceChosen = false;
    std::string_view name;
    auto chooseSource = [&](PlayerOptions::Source source) {
        if (sourceChosen && parsed.source != source) {
            *problem = "choose one of --demo, --playlist and --mpd";
            return false;
        }
        sourceChosen = true;
        parsed.source = source;
        return true;
    };
    while (reader.Next(&name)) {
        if (name == "--help" || name == "-h") {
            parsed.help = true;
        } else if (name == "--demo" && !reader.HasInlineValue()) {
            if (!chooseSource(PlayerOptions::Source::Demo))
                return B_BAD_VALUE;
        } else if (name == "--playlist") {
            const auto file = reader.Value(false);
            if (!file || file->empty()) {
                *problem = "--playlist needs a file";
                return B_BAD_VALUE;
            }
            if (!chooseSource(PlayerOptions::Source::Playlist))
                return B_BAD_VALUE;
            parsed.playlistPath = std::string(*file);
        } else if (name == "--mpd") {
            if (!chooseSource(PlayerOptions::Source::Mpd))
                return B_BAD_VALUE;
            if (const auto host = reader.Value(true)) {
                MpdAddress address;
                if (MpdAddress::Parse(*host, &address) != B_OK) {
                    *problem = "--mpd: not an MPD address (HOST[:PORT], /path/socket or @name)";
                    return B_BAD_VALUE;
                }
                parsed.mpdAddress = std::move(address);
            }
        } else if (name == "--advance-every") {
            const auto seconds = reader.Value(false);
            if (!seconds || !ParseSeconds(*seconds, &parsed.advancePeriod)) {
                *problem = "--advance-every needs a number of seconds (0 turns it off)";
                return B_BAD_VALUE;
            }
        } else {
            *problem = "unknown option '" + std::string(name) + "' (try --help)";
            return B_BAD_VALUE;
        }
    }
    *options = std::move(parsed);
    return B_OK;
}

std::string UsageText()
{
    return "Usage: quorvant-player [--demo | --playlist FILE | --mpd [HOST[:PORT]]]\n"
           "                       [--advance-every SECONDS]\n"
           "Answers the Quorvant front end's player requests.\n"
           "\n"
           "  --demo                 a built-in playlist (the default)\n"
           "  --playlist FILE        the titles of FILE, one per line\n"
           "  --mpd [HOST[:PORT]]    an MPD server; HOST may be [PASSWORD@]HOST,\n"
           "                         /path/to/socket or @abstract-socket; without it\n"
           "                         MPD_HOST and MPD_PORT are used as mpc uses them\n"
           "  --advance-every SECONDS  move to the next entry this often while\n"
           "                         playing (--demo, --playlist; default 20, 0 = never)\n"
           "  --help                 this text\n";
}

}  // namespace player
