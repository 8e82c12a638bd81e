// Arbitrary bytes as a settings file: the reader never reads past them,
// and what it keeps has the form it promises (keys of one word, trimmed
// values, known sections, line numbers inside the text).
#include <SettingsFile.h>
#include <SettingsOptions.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Parses the input under the fixed name f.conf, checks each kept section and entry against the
// text, then turns the same parsed file into option words. Refusal by either step is an ordinary
// result; a broken promise aborts, which libFuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kit::SettingsFile file;
    std::string problem;
    if (kit::SettingsFile::Parse(text, "f.conf", &file, &problem) != B_OK) {
        if (!problem.starts_with("f.conf:"))
            abort();
        return 0;
    }
    // One more than the newlines, so a last line without one still counts: "a\nb" gives 2 and
    // empty text gives 1.
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const kit::SettingsSection& section : file.Sections()) {
        if (std::find(std::begin(kit::kSettingsSections), std::end(kit::kSettingsSections),
                section.name)
            == std::end(kit::kSettingsSections))
            abort();
        for (const kit::SettingsEntry& entry : section.entries) {
            // An entry may share its section's line number but never come before it.
            if (entry.key.empty() || entry.key.find_first_of(" \t=") != std::string::npos
                || entry.line < 1 || entry.line > lines || entry.line < section.line)
                abort();
            if (!entry.value.empty() && (entry.value.front() == ' ' || entry.value.back() == ' '))
                abort();
        }
    }
    // One option for each argument kind of getopt_long, so flags, required values and optional
    // values can all be matched by keys in the input.
    static const option kOptions[] = {
        { "flag", no_argument, nullptr, 1 },
        { "value", required_argument, nullptr, 2 },
        { "maybe", optional_argument, nullptr, 3 },
    };
    std::vector<kit::SettingsWord> words;
    if (kit::SettingsWords(file, "player", kOptions, {}, &words, &problem) == B_OK) {
        for (const kit::SettingsWord& word : words) {
            if (!word.word.starts_with("--") || word.line < 1 || word.line > lines)
                abort();
        }
    }
    return 0;
}
