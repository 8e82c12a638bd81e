// Which display backend to use and the headless screen, from the
// environment: QUORVANT_DISPLAY (sdl or headless; sdl by default when
// $DISPLAY or $WAYLAND_DISPLAY is set), QUORVANT_SCREEN (WIDTHxHEIGHT for
// headless, 1920x1080 by default) and QUORVANT_SNAPSHOT (where headless
// writes its PNG on SIGUSR1). Any thread may call these.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace kit::display {

enum class BackendKind { kHeadless, kSdl };

struct DisplaySettings {
    BackendKind kind = BackendKind::kHeadless;
    int32 screenWidth = 1920;  // headless only; sdl asks the display
    int32 screenHeight = 1080;
    std::string snapshotPath;
};

// The values as the environment holds them (nullptr when unset).
struct DisplayEnvironment {
    const char* display = nullptr;   // QUORVANT_DISPLAY
    const char* screen = nullptr;    // QUORVANT_SCREEN
    const char* snapshot = nullptr;  // QUORVANT_SNAPSHOT
    bool haveDisplayServer = false;  // $DISPLAY or $WAYLAND_DISPLAY set
};

DisplayEnvironment CurrentEnvironment();

// False with a one-line reason when the values are malformed.
bool ParseDisplaySettings(const DisplayEnvironment& environment, DisplaySettings* settings,
    std::string* error);

// The settings of this process; on bad settings says why on stderr (one
// line) and exits with status 1.
DisplaySettings SettingsOrExit();

struct ScreenSize {
    int32 width = 0;
    int32 height = 0;
};

// The main screen's size in pixels; exits like SettingsOrExit when there is
// none. With sdl the display is asked once per process.
ScreenSize ScreenSizeOrExit();

// Ends start-up: "program: message" on stderr, exit status 1.
[[noreturn]] void ExitWithMessage(const std::string& message);

}  // namespace kit::display
