// How a window's pixels reach an SDL window: the window draws straight into
// SDL's window surface when that holds cairo's RGB24 layout and needs no
// lock (x11's shared-memory framebuffer does), so presenting only tells SDL
// which rectangles changed. Any other surface gets a buffer of the window's
// own, converted into the surface on present. A resize gives SDL a new
// surface; MarkStale says so and the next Buffer fetches it, with the old
// pixels copied in where both overlap. Window thread only, like every SDL
// call of the window.
#pragma once

#include "DisplayBackend.h"

#include <SDL.h>

#include <vector>

namespace kit::display {

// The rows both buffers hold, from one to the other: what a resized
// window keeps of its pixels.
void CopyOverlap(const PixelBuffer& from, const PixelBuffer& to);

class SdlWindowPixels {
public:
    explicit SdlWindowPixels(SDL_Window* window) : fWindow(window) {}

    // The window's buffer; fetches SDL's surface again when it went stale.
    PixelBuffer Buffer();
    void MarkStale() { fStale = true; }
    // True once, after presenting found the surface gone.
    bool TakeLost();
    // SDL gave no window surface at the last fetch (the window draws into
    // a buffer nobody shows).
    bool SurfaceMissing() const { return !fStale && fSurface == nullptr; }
    void Present(const std::vector<PixelRect>& rects);

private:
    PixelBuffer Current();
    void Fetch();
    bool CopyIntoSurface(const std::vector<SDL_Rect>& rects);

    SDL_Window* fWindow;
    SDL_Surface* fSurface = nullptr;  // SDL's, valid until the next SDL_GetWindowSurface
    bool fStale = true;
    bool fLost = false;
    std::vector<uint32> fOwn;  // only when the surface cannot be drawn into
    int32 fWidth = 1;
    int32 fHeight = 1;
};

}  // namespace kit::display
