// The front end: a full-screen menu for the player, worked by key messages
// from a remote-control source. Its settings come from the command line,
// the environment and the settings file, in that order (FrontEndOptions.h).
#include "App.h"
#include "FrontEndOptions.h"
#include "PlayerTimeout.h"

#include <QuorvantVersion.h>

#include <OneLine.h>
#include <SettingsFile.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitBadSettings = 2;

// A number of seconds from the environment, checked as the option is;
// false after saying what is wrong.
bool SecondsFromEnvironment(const char* variable, const char* expected,
    status_t (*parse)(const char*, bigtime_t*), bigtime_t* value)
{
    const char* text = std::getenv(variable);
    if (text == nullptr || parse(text, value) == B_OK)
        return true;
    std::fprintf(stderr, "quorvant: %s='%s' is not %s; set it to one or unset it\n", variable,
        kit::OneLine(text).c_str(), expected);
    return false;
}

status_t HideAfterFromText(const char* text, bigtime_t* period)
{
    return frontend::ParseHideAfter(text, period);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    frontend::FrontEndOptions options;
    std::string problem;
    if (frontend::ParseFrontEndOptions(args, &options, &problem) != B_OK) {
        std::fprintf(stderr, "quorvant: %s\n", kit::OneLine(problem).c_str());
        return kExitBadSettings;
    }
    if (options.help) {
        std::fputs(frontend::FrontEndUsage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("quorvant %s\n", quorvant::kVersion);
        return 0;
    }
    // Before any thread starts: the kit reads these from the environment.
    for (const auto& [variable, value] : options.settings)
        setenv(variable, value.c_str(), 1);
    std::string configPath;
    kit::SettingsFile file;
    if (kit::FindConfigOption(args, &configPath, &problem) != B_OK
        || kit::LoadSettings(configPath, &file, &problem) != B_OK
        || frontend::ApplyFrontEndSettings(file, &problem) != B_OK) {
        std::fprintf(stderr, "quorvant: %s\n", kit::OneLine(problem).c_str());
        return kExitBadSettings;
    }
    bigtime_t timeout = 0;
    bigtime_t hideAfter = 0;
    if (!SecondsFromEnvironment(frontend::kPlayerTimeoutVariable,
            "a number of seconds from 0.01 to 60 (the default is 0.5)",
            frontend::ParsePlayerTimeout, &timeout)
        || !SecondsFromEnvironment(frontend::kHideAfterVariable,
            "a number of seconds from 0 to 86400 (0, the default, never hides)", HideAfterFromText,
            &hideAfter))
        return kExitBadSettings;
#ifdef M_ARENA_MAX
    // Few threads allocate here, yet each arena keeps partly used pages of
    // its own, even those of the threads Pango starts briefly while it
    // loads fonts: one arena keeps the heap about a quarter megabyte smaller.
    mallopt(M_ARENA_MAX, 1);
#endif
    // The application's loop runs inside the constructor.
    const auto app = std::make_unique<TApp>(hideAfter);
    return 0;
}
