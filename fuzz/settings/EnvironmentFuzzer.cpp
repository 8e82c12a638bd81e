// Arbitrary values of the environment the programs read at start
// (QUORVANT_DISPLAY, QUORVANT_SCREEN, QUORVANT_SNAPSHOT, MPD_TIMEOUT): a
// refusal says why in one line; a screen taken is one the kit can draw.
#include "OptionWords.h"

#include <DisplaySettings.h>
#include <MpdAddress.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string_view> words = OptionWords(data, size);
    std::string values[4];
    for (size_t i = 0; i < words.size() && i < 4; i++)
        values[i] = std::string(words[i]);
    kit::display::DisplayEnvironment environment;
    environment.display = words.size() > 0 ? values[0].c_str() : nullptr;
    environment.screen = words.size() > 1 ? values[1].c_str() : nullptr;
    environment.snapshot = words.size() > 2 ? values[2].c_str() : nullptr;
    environment.haveDisplayServer = size > 0 && (data[0] & 1);
    kit::display::DisplaySettings settings;
    std::string error;
    if (kit::display::ParseDisplaySettings(environment, &settings, &error)) {
        if (settings.screenWidth < 1 || settings.screenHeight < 1 || settings.screenWidth > 16384
            || settings.screenHeight > 16384)
            abort();
    } else if (error.empty() || (Printable(words) && error.find('\n') != std::string::npos)) {
        abort();
    }
    unsigned timeoutMs = 0;
    if (player::ParseMpdTimeout(values[3], &timeoutMs) == B_OK
        && (timeoutMs < 1000 || timeoutMs > 86400u * 1000))
        abort();
    return 0;
}
