/*
 * Checks the entries of one section against a getopt option table and builds a word from each, its
 * form decided by the option's has_arg. A word keeps the line it came from, so that when the
 * option parser later turns it down, SettingsWordProblem can still point into the file.
 */
#include "SettingsOptions.h"

#include <algorithm>

namespace kit {

namespace {

// Entries with a null name are skipped, so a table may include getopt's all-zero terminator.
const option* FindOption(std::span<const option> options, std::string_view name)
{
    for (const option& entry : options) {
        if (entry.name != nullptr && name == entry.name)
            return &entry;
    }
    return nullptr;
}

std::string KeyList(std::span<const option> options, std::span<const std::string_view> notSettings)
{
    std::string list;
    for (const option& entry : options) {
        if (entry.name == nullptr
            || std::find(notSettings.begin(), notSettings.end(), entry.name) != notSettings.end())
            continue;
        list.append(list.empty() ? "" : ", ").append(entry.name);
    }
    return list;
}

// -1: not a yes or no.
int FlagValue(std::string_view value)
{
    // The match is exact and case-sensitive: "Yes" gives -1 and is refused.
    for (std::string_view yes : { "yes", "true", "on", "1" }) {
        if (value == yes)
            return 1;
    }
    for (std::string_view no : { "no", "false", "off", "0" }) {
        if (value == no)
            return 0;
    }
    return -1;
}

}  // namespace

status_t SettingsWords(const SettingsFile& file, std::string_view section,
    std::span<const option> options, std::span<const std::string_view> notSettings,
    std::vector<SettingsWord>* words, std::string* problem)
{
    // On B_BAD_VALUE the words of earlier entries are still in *words, so the status must be
    // checked before using them.
    words->clear();
    for (const SettingsEntry& entry : file.Section(section)) {
        const option* known = FindOption(options, entry.key);
        if (known == nullptr
            || std::find(notSettings.begin(), notSettings.end(), entry.key) != notSettings.end()) {
            *problem = file.LineProblem(entry.line,
                "unknown setting '" + entry.key + "' in [" + std::string(section) + "] (expected "
                    + KeyList(options, notSettings) + ")");
            return B_BAD_VALUE;
        }
        std::string word = "--" + entry.key;
        if (known->has_arg == no_argument) {
            const int flag = FlagValue(entry.value);
            if (flag < 0) {
                *problem = file.LineProblem(entry.line,
                    entry.key + " takes yes or no, not '" + entry.value + "'");
                return B_BAD_VALUE;
            }
            if (flag == 0)
                continue;
        } else if (known->has_arg == required_argument || !entry.value.empty()) {
            // An empty value for a required argument still gives "--key=", which keeps the parser
            // from taking the next word as the value. An optional argument left empty stays a bare
            // "--key".
            word.append("=").append(entry.value);
        }
        words->push_back(SettingsWord { std::move(word), entry.line });
    }
    return B_OK;
}

std::string SettingsWordProblem(const SettingsFile& file, const SettingsWord& word,
    std::string_view problem)
{
    constexpr std::string_view kPointer = " (try --help)";
    if (problem.ends_with(kPointer))
        problem.remove_suffix(kPointer.size());
    return file.LineProblem(word.line, problem);
}

}  // namespace kit
