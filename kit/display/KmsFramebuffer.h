// A plain framebuffer for SDL's console (KMS/DRM) driver. SDL's own window
// surface there is a GL texture uploaded whole on every update, which with
// no GPU costs most of a core for a moving title; this is one dumb buffer
// of the kernel's, scanned out as it is: the window draws straight into it
// and a present only tells the driver which rectangles changed. It works on
// the DRM device SDL opened, so the screen SDL measured is the one shown.
// Shown, the buffer replaces what the console showed; hidden, the console's
// own picture goes back and the screen is left to other programs (DRM
// master dropped); where the console showed nothing, the screen is black.
// Window thread only.
#pragma once

#include "DisplayBackend.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace kit::display {

struct KmsScreen;
struct KmsDumbBuffer;

class KmsFramebuffer {
public:
    // nullptr when the window is not on SDL's console driver, or (with
    // *error) when no buffer can be shown on its device.
    static std::unique_ptr<KmsFramebuffer> Make(SDL_Window* window, std::string* error);
    ~KmsFramebuffer();
    KmsFramebuffer(const KmsFramebuffer&) = delete;
    KmsFramebuffer& operator=(const KmsFramebuffer&) = delete;

    PixelBuffer Buffer() const;
    // False with *error when the screen cannot be taken (another program
    // holds it).
    bool Show(std::string* error);
    void Hide();
    void Present(const std::vector<PixelRect>& rects);

private:
    KmsFramebuffer(int fd, std::string device, std::unique_ptr<KmsScreen> screen,
        std::unique_ptr<KmsDumbBuffer> buffer);
    void GiveBack();

    int fFd;  // SDL's; closed by SDL
    std::string fDevice;
    std::unique_ptr<KmsScreen> fScreen;
    std::unique_ptr<KmsDumbBuffer> fBuffer;
    bool fShown = false;
    bool fDirtyUnsupported = false;
};

}  // namespace kit::display
