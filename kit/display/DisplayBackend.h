// What a window needs of the screen: a buffer to draw into, show and hide,
// putting changed pixels on the screen, and a source of display events
// (exposure, focus). The interface knows pixels and rectangles only, nothing
// of windows or views. One backend per window, made, used and destroyed on
// the window thread. Implementations, one file each: HeadlessDisplay.cpp
// (the screen lives in memory, PNG snapshots) and SdlDisplay.cpp (an SDL2
// window).
#pragma once

#include "DisplaySettings.h"

#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

namespace kit::display {

// A rectangle of pixels: in the window's coordinates, or for a window's
// frame in the screen's.
struct PixelRect {
    int32 x = 0;
    int32 y = 0;
    int32 width = 0;
    int32 height = 0;
};

// Pixels a window draws into: 32-bit native-endian 0x00RRGGBB (cairo's
// RGB24), rows stride bytes apart, owned by the backend.
struct PixelBuffer {
    uint8* data = nullptr;
    int32 stride = 0;
    int32 width = 0;
    int32 height = 0;
};

enum class DisplayEvent {
    kExposed,         // the screen lost the shown pixels; the buffer still holds them
    kBufferReplaced,  // a new buffer (WindowBuffer()), holding the old one's pixels where both
                      // overlap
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

    // The buffer the window draws into: the screen's own pixels where the
    // backend has them, so presenting copies nothing. It stays valid until
    // the next call; after kBufferReplaced the window lets go of the old
    // one and calls again. What is in a new buffer is undefined.
    virtual PixelBuffer WindowBuffer() = 0;

    virtual void Show() = 0;
    // Hidden, the window's pixels may be lost: the window draws all of them
    // again before the next Show presents.
    virtual void Hide() = 0;
    // Puts these rectangles of the window's buffer on the screen.
    virtual void Present(const std::vector<PixelRect>& rects) = 0;

    // A descriptor to poll for readability, or -1; with -1 the window pumps
    // every PumpInterval() microseconds instead.
    virtual int EventFd() const = 0;
    virtual bigtime_t PumpInterval() const { return 50000; }
    // Reads what happened since the last call.
    virtual std::vector<DisplayEvent> PumpEvents() = 0;

    // Keys pressed on the display's own keyboard since the last PumpEvents,
    // oldest first, each as the bytes of a B_KEY_DOWN; only desktop
    // displays have one.
    virtual std::vector<std::string> TakeKeyPresses() { return {}; }

    // What the screen shows; false when the backend cannot tell.
    virtual bool CopyScreen(ScreenPixels*) const { return false; }
};

// The backend the settings name, for a window at frame (screen pixels);
// nullptr and *error when it cannot be made.
std::unique_ptr<DisplayBackend> MakeBackend(const DisplaySettings& settings, const PixelRect& frame,
    const std::string& title, std::string* error);

// Catches SIGUSR1 from now on, so a snapshot asked for before the first
// headless window exists is ignored instead of ending the process.
void CatchSnapshotSignal();

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay(const DisplaySettings& settings,
    const PixelRect& frame, std::string* error);
std::unique_ptr<DisplayBackend> MakeSdlDisplay(const PixelRect& frame, const std::string& title,
    std::string* error);

// The main screen's size through SDL, asked on the calling thread with
// SDL's video subsystem started and stopped again around the question.
bool QuerySdlScreenSize(int32* width, int32* height, std::string* error);

}  // namespace kit::display
