// The settings file the three programs share: sections in brackets, one
// "key = value" a line, '#' or ';' starting a comment line.
//
//   [player]
//   mpd = 127.0.0.1:6600
//
// Keys are the programs' long option names (or, in [bindings], button
// names); what a key means is for the program that owns the section. The
// reader only checks the form of each line and keeps the line numbers, so
// a program can name the file and the line of a value it refuses.
//
// Plain data, no shared state: any thread may use its own copy.
#pragma once

#include <SupportDefs.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct SettingsEntry {
    std::string key;
    std::string value;  // trimmed; may be empty
    int line = 0;       // 1-based line of the file
};

struct SettingsSection {
    std::string name;  // without the brackets
    int line = 0;
    std::vector<SettingsEntry> entries;
};

class SettingsFile {
public:
    // Where the file came from ("" when no file was read).
    const std::string& Path() const { return fPath; }

    // The entries of every [name] block, in file order (a section may be
    // given more than once; later entries come later).
    std::vector<SettingsEntry> Section(std::string_view name) const;
    const std::vector<SettingsSection>& Sections() const { return fSections; }

    // "PATH:LINE: what" for a value that a program refuses.
    std::string LineProblem(int line, std::string_view what) const;

    // Reads text as the content of the file at path. B_OK, or B_BAD_VALUE
    // with *problem as "PATH:LINE: what was expected".
    static status_t Parse(std::string_view text, std::string path, SettingsFile* file,
        std::string* problem);

private:
    std::string fPath;
    std::vector<SettingsSection> fSections;
};

// The sections any of the programs reads; another name is refused as a
// typo would be.
inline constexpr std::string_view kSettingsSections[]
    = { "quorvant", "player", "remote", "bindings" };

// $XDG_CONFIG_HOME/quorvant/quorvant.conf, else
// $HOME/.config/quorvant/quorvant.conf; "" when neither is set (or they
// are not absolute paths).
std::string DefaultSettingsPath();

// Reads the settings. With an explicit path (--config) the file must be
// there; the default file may be missing, which gives an empty *file.
// Any other failure (unreadable, not a regular file, too big, a bad line)
// is B_BAD_VALUE with one line in *problem naming the file and the reason.
status_t LoadSettings(std::string_view explicitPath, SettingsFile* file, std::string* problem);

// The value of "--config FILE" or "--config=FILE" among arguments (before
// "--"; getopt's abbreviations such as "--conf" count too). B_OK with
// *path empty when it is absent; B_BAD_VALUE with *problem when it has no
// value. Programs take it first, since the file is read before the rest of
// the command line is applied over it.
status_t FindConfigOption(std::span<const std::string_view> arguments, std::string* path,
    std::string* problem);

}  // namespace kit
