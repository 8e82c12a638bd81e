#include "RemoteSettings.h"

#include "CommandLine.h"

#include <SettingsOptions.h>

namespace remote {

namespace {

constexpr std::string_view kNotSettings[] = { "help", "version", "config" };

}  // namespace

status_t RemoteSettingsWords(const kit::SettingsFile& file, std::vector<std::string>* words,
    std::string* problem)
{
    std::vector<kit::SettingsWord> settings;
    if (kit::SettingsWords(file, "remote", OptionTable(), kNotSettings, &settings, problem) != B_OK)
        return B_BAD_VALUE;
    words->clear();
    for (const kit::SettingsWord& setting : settings) {
        // Tried alone in its own mode, so its value is judged as on the
        // command line.
        const std::string_view name
            = std::string_view(setting.word).substr(0, setting.word.find('='));
        const std::string mode(OptionModeOf(name));
        std::vector<std::string_view> trial { mode, setting.word };
        if (mode == "evdev")
            trial.push_back("/dev/input/event0");
        const auto parsed = ParseCommandLine(trial);
        if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
            *problem = kit::SettingsWordProblem(file, setting, error->message);
            return B_BAD_VALUE;
        }
        words->push_back(setting.word);
    }
    return B_OK;
}

}  // namespace remote
