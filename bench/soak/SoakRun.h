// The soak run: the front end on the headless backend and a demo player,
// random remote keys at a steady rate, the player killed and restarted every
// few minutes, and once a second a snapshot request whose answer time shows
// whether the front end's window thread still turns. Every minute it prints
// the front end's resident memory and CPU share. Runs on the caller's thread.
#pragma once

#include <cstdint>
#include <string>

namespace soak {

struct SoakSettings {
    double minutes = 30;
    double keysPerSecond = 20;
    double playerRestartSeconds = 180;
    double hangSeconds = 2;
    uint32_t seed = 0;
    // Small, so the once-a-second snapshot (a PNG of the whole screen, made
    // by the front end) adds little to the CPU figure.
    int screenWidth = 960;
    int screenHeight = 540;
};

// 0 when the front end neither crashed, hung nor kept growing; 1 otherwise.
int RunSoak(const SoakSettings& settings);

}  // namespace soak
