// quorvant-soak: a long run of random keys against the real programs; see
// SoakRun.h. Usage: quorvant-soak [--minutes M] [--rate KEYS_PER_SECOND]
//                   [--restart-every SECONDS] [--seed N] [--screen WxH]
#include "SoakRun.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

// Options come strictly in pairs of name and value. Exit code 2 means the command line was
// refused, while 0 and 1 come from the run itself.
int main(int argc, char** argv)
{
    soak::SoakSettings settings;
    // Differs from run to run unless --seed replaces it; RunSoak prints the seed in use, so it can
    // be given again.
    settings.seed = uint32_t(time(nullptr));
    for (int i = 1; i < argc; i++) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Tested before the name is looked at, so a single unknown option is told that it needs a
        // value and does not get the usage text.
        if (!value) {
            fprintf(stderr, "quorvant-soak: %s needs a value\n", option.c_str());
            return 2;
        }
        i++;
        if (option == "--minutes")
            settings.minutes = atof(value);
        else if (option == "--rate")
            settings.keysPerSecond = atof(value);
        else if (option == "--restart-every")
            settings.playerRestartSeconds = atof(value);
        else if (option == "--seed")
            settings.seed = uint32_t(strtoul(value, nullptr, 10));
        else if (option == "--screen") {
            if (sscanf(value, "%dx%d", &settings.screenWidth, &settings.screenHeight) != 2
                || settings.screenWidth <= 0 || settings.screenHeight <= 0) {
                fprintf(stderr, "quorvant-soak: --screen needs WIDTHxHEIGHT\n");
                return 2;
            }
        } else {
            fprintf(stderr,
                "usage: quorvant-soak [--minutes M] [--rate KEYS_PER_SECOND] "
                "[--restart-every SECONDS] [--seed N] [--screen WxH]\n");
            return 2;
        }
    }
    // atof gives 0 for text that is no number, so "--minutes abc" ends here. The rate is also a
    // divisor in the run, which rules out zero.
    if (settings.minutes <= 0 || settings.keysPerSecond <= 0
        || settings.playerRestartSeconds <= 0) {
        fprintf(stderr, "quorvant-soak: minutes, rate and restart period must be positive\n");
        return 2;
    }
    return soak::RunSoak(settings);
}
