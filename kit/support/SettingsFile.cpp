/*
 * Finds the settings file, reads it within limits of size and type, and turns its text into
 * sections of key and value entries that remember their line numbers. LoadSettings gets the bytes
 * and hands them to SettingsFile::Parse, which cuts them into lines for ParseLine. ParseLine
 * answers with a phrase for what it expected, or an empty string on success; the first such phrase
 * ends the parse and becomes the message. FindConfigOption looks only at the command line, and the
 * path it finds can be passed to LoadSettings.
 */
#include "SettingsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

// A settings file is a few dozen lines; anything near these is not one.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxLineBytes = 4096;

// The result points into the caller's characters and must not outlive them; text of blanks alone
// gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsKeyCharacter(char c)
{
    return c > ' ' && c != '=' && c != '[' && c != ']' && c != '#' && c != ';' && c != 0x7f;
}

// The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative, and so as below
// a space, where char is signed. Tab passes because Trimmed treats it as a blank.
bool HasControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(),
        [](char c) { return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f; });
}

bool KnownSection(std::string_view name)
{
    return std::find(std::begin(kSettingsSections), std::end(kSettingsSections), name)
        != std::end(kSettingsSections);
}

// Three names a, b and c would read "[a], [b] or [c]": " or " comes in at i = 2, where i + 1
// equals the count.
std::string SectionList()
{
    std::string list;
    for (size_t i = 0; i < std::size(kSettingsSections); i++) {
        if (i > 0)
            list += i + 1 == std::size(kSettingsSections) ? " or " : ", ";
        list.append("[").append(kSettingsSections[i]).append("]");
    }
    return list;
}

// One line's problem, or "" when it is a comment, blank, a section header
// (appended to *sections) or an entry (appended to the last section).
std::string ParseLine(std::string_view raw, int number, std::vector<SettingsSection>* sections)
{
    if (raw.size() > kMaxLineBytes)
        return "a line of at most " + std::to_string(kMaxLineBytes) + " bytes";
    if (HasControlCharacter(raw))
        return "text without control characters";
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';')
        return {};
    if (line[0] == '[') {
        if (line.back() != ']')
            return "a section header such as [player]";
        // A lone "[" has already failed the test of its last character, so both brackets are there
        // and size() - 2 cannot wrap round.
        const std::string_view name = Trimmed(line.substr(1, line.size() - 2));
        if (!KnownSection(name))
            return "one of the sections " + SectionList() + ", not [" + std::string(name) + "]";
        // A repeated header adds another element of the same name; SettingsFile::Section joins
        // their entries.
        sections->push_back(SettingsSection { std::string(name), number, {} });
        return {};
    }
    // The first '=' splits the line, so "a = b=c" has the key "a" and the value "b=c". A '#' after
    // it belongs to the value, which may also be empty.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return "a setting as key = value, a [section] or a # comment";
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (key.empty())
        return "a key before '='";
    if (!std::all_of(key.begin(), key.end(), IsKeyCharacter))
        return "a key of one word before '=', not '" + std::string(key) + "'";
    if (sections->empty())
        return "a [section] before the first setting (" + SectionList() + ")";
    sections->back().entries.push_back(
        SettingsEntry { std::string(key), std::string(Trimmed(line.substr(equals + 1))), number });
    return {};
}

// Compares device numbers, not names, so another path to the same device counts too.
bool IsDevNull(const struct stat& status)
{
    struct stat null {};
    return S_ISCHR(status.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode)
        && status.st_rdev == null.st_rdev;
}

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

}  // namespace

// Gives copies in file order, repeated keys included; choosing between those is left to the
// caller.
std::vector<SettingsEntry> SettingsFile::Section(std::string_view name) const
{
    std::vector<SettingsEntry> entries;
    for (const SettingsSection& section : fSections) {
        if (section.name == name)
            entries.insert(entries.end(), section.entries.begin(), section.entries.end());
    }
    return entries;
}

std::string SettingsFile::LineProblem(int line, std::string_view what) const
{
    return fPath + ":" + std::to_string(line) + ": " + std::string(what);
}

status_t SettingsFile::Parse(std::string_view text, std::string path, SettingsFile* file,
    std::string* problem)
{
    // Built aside and moved into *file only after the last line, so a bad line leaves *file as it
    // was.
    SettingsFile parsed;
    parsed.fPath = std::move(path);
    int number = 0;
    while (!text.empty()) {
        number++;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string expected = ParseLine(line, number, &parsed.fSections);
        if (!expected.empty()) {
            *problem = parsed.LineProblem(number, "expected " + expected);
            return B_BAD_VALUE;
        }
    }
    *file = std::move(parsed);
    return B_OK;
}

namespace {

// Execute permission on a folder is the right to look up names in it. After open fails with
// EACCES, this tells a folder closed to the user from a file that is itself unreadable. The path
// must contain a slash.
bool CanEnterFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    return access(folder.c_str(), X_OK) == 0;
}

}  // namespace

// A relative or empty value is passed over like an unset one; the result is empty when neither
// variable holds an absolute path.
std::string DefaultSettingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(config))
        return std::string(config) + "/quorvant/quorvant.conf";
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return std::string(home) + "/.config/quorvant/quorvant.conf";
    return {};
}

status_t LoadSettings(std::string_view explicitPath, SettingsFile* file, std::string* problem)
{
    const bool explicitly = !explicitPath.empty();
    const std::string path = explicitly ? std::string(explicitPath) : DefaultSettingsPath();
    *file = SettingsFile();
    if (path.empty())
        return B_OK;
    auto fail = [&](std::string reason) {
        *problem = "cannot read settings file " + path + ": " + reason;
        return B_BAD_VALUE;
    };
    // O_NONBLOCK: a FIFO put where the file belongs must not hang start-up.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // No default file, a config home that is no directory, or one this
        // user may not enter (HOME left at another user's) is no settings;
        // a file there that cannot be read is said, not skipped.
        if (!explicitly
            && (errno == ENOENT || errno == ENOTDIR
                || (errno == EACCES && !CanEnterFolderOf(path))))
            return B_OK;
        return fail(std::strerror(errno));
    }
    // Filled through the descriptor, so the checks concern the very file read below, even if the
    // path is replaced meanwhile.
    struct stat status {};
    std::string text;
    status_t result = B_OK;
    if (fstat(fd, &status) != 0)
        result = fail(std::strerror(errno));
    else if (IsDevNull(status))
        result = B_OK;  // "--config /dev/null": no settings at all, as for other tools
    else if (!S_ISREG(status.st_mode))
        result = fail("not a regular file");
    else if (size_t(status.st_size) > kMaxFileBytes)
        result = fail("larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
    // The null device gets here with B_OK but is not a regular file, so nothing is read and empty
    // text is parsed. Bytes are counted again as they arrive because the file may grow after
    // fstat; exactly 1 MiB still passes.
    while (result == B_OK && S_ISREG(status.st_mode)) {
        char buffer[8192];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result = fail(std::strerror(errno));
        else if (got == 0)
            break;
        else if (text.size() + size_t(got) > kMaxFileBytes)
            result = fail("larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
        else
            text.append(buffer, size_t(got));
    }
    close(fd);
    if (result != B_OK)
        return result;
    return SettingsFile::Parse(text, path, file, problem);
}

// Accepts shortened names as getopt_long does, so "--conf=x" sets the path to "x". A later value
// replaces an earlier one, and words after "--" are not looked at.
status_t FindConfigOption(std::span<const std::string_view> arguments, std::string* path,
    std::string* problem)
{
    constexpr std::string_view kName = "config";
    path->clear();
    for (size_t i = 0; i < arguments.size(); i++) {
        const std::string_view word = arguments[i];
        if (word == "--")
            break;
        if (!word.starts_with("--"))
            continue;
        const size_t equals = word.find('=');
        // In "--conf=x" equals is 6, so the name is the 4 characters after the dashes; "--=x"
        // gives an empty name and is skipped.
        const std::string_view name = word.substr(2,
            equals == std::string_view::npos ? std::string_view::npos : equals - 2);
        if (name.empty() || !kName.starts_with(name))
            continue;
        if (equals != std::string_view::npos) {
            *path = word.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            *path = arguments[++i];
        }
        if (path->empty()) {
            *problem = "option --config needs a FILE (try --help)";
            return B_BAD_VALUE;
        }
    }
    return B_OK;
}

}  // namespace kit
