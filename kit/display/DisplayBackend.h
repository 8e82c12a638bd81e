// What a window needs of the screen: show and hide, copy changed pixels out,
// and a source of display events (exposure, focus). One backend per window,
// made, used and destroyed on the window thread. Implementations, one file
// each: HeadlessDisplay.cpp (keeps the pixels, writes PNG snapshots) and
// SdlDisplay.cpp (an SDL2 window).
#pragma once

#include "DisplaySettings.h"

#include <Rect.h>
#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

namespace kit::display {

// A window's pixel buffer: 32-bit native-endian 0x00RRGGBB pixels (cairo's
// RGB24), rows stride bytes apart.
struct PixelBuffer {
    const uint8* data = nullptr;
    int32 stride = 0;
    int32 width = 0;
    int32 height = 0;
};

// A rectangle of pixels in the window's coordinates.
struct PixelRect {
    int32 x = 0;
    int32 y = 0;
    int32 width = 0;
    int32 height = 0;
};

enum class DisplayEvent {
    kExposed,       // the shown pixels were lost: present everything again
    kFocusGained,
    kFocusLost,
};

// Pixels of a screen, top row first, 0x00RRGGBB.
struct ScreenPixels {
    int32 width = 0;
    int32 height = 0;
    std::vector<uint32> pixels;
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Present(const PixelBuffer& window, const std::vector<PixelRect>& rects) = 0;

    // A descriptor to poll for readability, or -1; with -1 the window pumps
    // every PumpInterval() microseconds instead.
    virtual int EventFd() const = 0;
    virtual bigtime_t PumpInterval() const { return 50000; }
    // Reads what happened since the last call.
    virtual std::vector<DisplayEvent> PumpEvents() = 0;

    // What the screen shows; false when the backend cannot tell.
    virtual bool CopyScreen(ScreenPixels*) const { return false; }
};

// The backend the settings name, for a window at frame (screen
// coordinates); nullptr and *error when it cannot be made.
std::unique_ptr<DisplayBackend> MakeBackend(const DisplaySettings& settings, BRect frame,
    const std::string& title, std::string* error);

// Catches SIGUSR1 from now on, so a snapshot asked for before the first
// headless window exists is ignored instead of ending the process.
void CatchSnapshotSignal();

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay(const DisplaySettings& settings, BRect frame,
    std::string* error);
std::unique_ptr<DisplayBackend> MakeSdlDisplay(BRect frame, const std::string& title, std::string* error);

// The main screen's size through SDL, asked on the calling thread with
// SDL's video subsystem started and stopped again around the question.
bool QuerySdlScreenSize(int32* width, int32* height, std::string* error);

}  // namespace kit::display
