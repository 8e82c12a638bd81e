// A plain framebuffer for SDL's console (KMS/DRM) driver. SDL's own window
// surface there is a GL texture uploaded whole on every update, which with
// no GPU costs most of a core for a moving title. Here the window draws
// into memory of its own; a present copies only the changed rectangles into
// one of two kernel dumb buffers and flips the screen to it at the next
// frame, so a half-drawn band is never scanned out. Drivers that cannot
// flip get the rectangles copied into the shown buffer and reported to the
// driver (for those that copy it on). It works on the DRM device SDL
// opened, so the screen SDL measured is the one shown. Shown, the window
// replaces what the console showed; hidden, the console's own picture goes
// back and the screen is left to other programs (DRM master dropped);
// where the console showed nothing, the screen is black. Window thread only.
#pragma once

#include "DisplayBackend.h"

#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kit::display {

struct KmsScreen;
struct KmsScanout;

class KmsFramebuffer {
public:
    // nullptr when the window is not on SDL's console driver, or (with
    // *error) when no buffer can be shown on its device.
    static std::unique_ptr<KmsFramebuffer> Make(SDL_Window* window, std::string* error);
    ~KmsFramebuffer();
    KmsFramebuffer(const KmsFramebuffer&) = delete;
    KmsFramebuffer& operator=(const KmsFramebuffer&) = delete;

    PixelBuffer Buffer();
    // The screen is taken at the next present, so that it never shows a
    // buffer the window has not drawn yet.
    void Show();
    void Hide();
    // False with *error when the screen cannot be taken (another program
    // holds it).
    bool Present(const std::vector<PixelRect>& rects, std::string* error);

private:
    KmsFramebuffer(int fd, std::string device, std::unique_ptr<KmsScreen> screen,
        std::array<std::unique_ptr<KmsScanout>, 2> scanouts);
    void CopyStale(KmsScanout& scanout);
    bool TakeScreen(int scanout, std::string* error);
    void Flip(int scanout);
    void WaitForFlip();
    void GiveBack();

    int fFd;  // SDL's; closed by SDL
    std::string fDevice;
    std::unique_ptr<KmsScreen> fScreen;
    std::array<std::unique_ptr<KmsScanout>, 2> fScanouts;
    std::vector<uint32> fPixels;  // the window's
    int fFront = 0;               // the scanout on screen, or last on it
    bool fShowing = false;        // between Show and Hide
    bool fOnScreen = false;       // a scanout of ours is on the CRTC
    bool fCanFlip = true;
    bool fFlipPending = false;
    bool fDirtyUnsupported = false;
};

}  // namespace kit::display
