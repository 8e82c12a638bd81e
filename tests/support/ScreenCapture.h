// Reading back pixels, for tests and benchmarks in this process: what the
// headless screen shows, or a window's pixel buffer (any backend; what a
// hidden window's buffer holds is undefined, it draws nothing). The read runs on the
// window thread after every message posted to the window before the call
// (so after their updates were drawn and presented) and returns a copy;
// before Run, or from the window thread itself, it runs at once.
//
//     kit::CapturedImage shot;
//     ASSERT_EQ(kit::CaptureScreen(window, &shot), B_OK);
//     EXPECT_EQ(shot.At(10, 20), make_color(0, 255, 0));
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <vector>

class BWindow;

namespace kit {

struct CapturedImage {
    int32 width = 0;
    int32 height = 0;
    std::vector<uint32> pixels;  // 0x00RRGGBB, row by row from the top

    // The colour at (x, y) with alpha 255; black outside the image.
    rgb_color At(int32 x, int32 y) const;
    // How many pixels inside the rectangle (both edges included) have the colour.
    int32 Count(rgb_color color, int32 left, int32 top, int32 right, int32 bottom) const;
};

// The whole screen as the headless backend holds it: the shown window's
// pixels at its frame, black elsewhere and while it is hidden. B_UNSUPPORTED
// on other backends, B_NO_INIT before the window thread has a display,
// B_TIMED_OUT when the window thread does not answer in time.
status_t CaptureScreen(BWindow* window, CapturedImage* image, bigtime_t timeout = 5000000);

// The window's pixel buffer; B_NO_INIT before the window thread has a display.
status_t CaptureWindow(BWindow* window, CapturedImage* image, bigtime_t timeout = 5000000);

}  // namespace kit
