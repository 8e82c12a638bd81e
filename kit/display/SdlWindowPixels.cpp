/*
 * Hands out the memory a window draws into and pushes changed rectangles to SDL. An empty fOwn
 * means drawing goes straight into the SDL surface; a filled one is converted into it by Present.
 * Buffer has to run before Present, because fStale starts true and Present does nothing while it
 * is set. A refused update sets both fStale and fLost, so the next Buffer fetches a new surface
 * and TakeLost reports the loss.
 */
#include "SdlWindowPixels.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kit::display {

namespace {

bool DrawableByCairo(const SDL_Surface* surface)
{
    return surface->format->format == SDL_PIXELFORMAT_XRGB8888 && !SDL_MUSTLOCK(surface)
        && surface->pitch % 4 == 0 && surface->pixels != nullptr;
}

}  // namespace

void CopyOverlap(const PixelBuffer& from, const PixelBuffer& to)
{
    // Both sides hold 4 bytes a pixel. From 800x600 to 640x700, 600 rows of 2560 bytes are copied;
    // the last 100 rows of the target stay as they were.
    const int32 width = std::min(from.width, to.width);
    for (int32 y = 0; y < std::min(from.height, to.height); ++y)
        std::memcpy(to.data + y * to.stride, from.data + y * from.stride, size_t(width) * 4);
}

PixelBuffer SdlWindowPixels::Current()
{
    if (fOwn.empty())
        return { static_cast<uint8*>(fSurface->pixels), fSurface->pitch, fSurface->w, fSurface->h };
    return { reinterpret_cast<uint8*>(fOwn.data()), fWidth * 4, fWidth, fHeight };
}

void SdlWindowPixels::Fetch()
{
    fStale = false;
    fSurface = SDL_GetWindowSurface(fWindow);
    if (fSurface != nullptr) {
        // Sizes are kept at 1 or more so that fOwn, when needed, gets at least one pixel: were it
        // empty, Current would read fSurface, which may be null.
        fWidth = std::max(fSurface->w, 1);
        fHeight = std::max(fSurface->h, 1);
    } else {
        SDL_GetWindowSize(fWindow, &fWidth, &fHeight);
        fWidth = std::max(fWidth, 1);
        fHeight = std::max(fHeight, 1);
    }
    if (fSurface != nullptr && DrawableByCairo(fSurface)) {
        fOwn = {};
    } else {
        fOwn.assign(size_t(fWidth) * size_t(fHeight), 0);
    }
}

PixelBuffer SdlWindowPixels::Buffer()
{
    if (!fStale)
        return Current();
    // On the first call there is nothing to carry over, and Current would dereference the null
    // surface.
    if (fSurface == nullptr && fOwn.empty()) {
        Fetch();
        return Current();
    }
    // SDL frees the old surface when asked for the new one: what the window
    // drew (inside updates or not) is carried over through a copy.
    const PixelBuffer before = Current();
    // The copy is needed in own-buffer mode too, since Fetch clears or refills fOwn, the memory
    // that before points into.
    std::vector<uint32> kept(size_t(before.width) * size_t(before.height));
    const PixelBuffer keeper { reinterpret_cast<uint8*>(kept.data()), before.width * 4,
        before.width, before.height };
    CopyOverlap(before, keeper);
    Fetch();
    const PixelBuffer after = Current();
    CopyOverlap(keeper, after);
    return after;
}

bool SdlWindowPixels::TakeLost()
{
    return std::exchange(fLost, false);
}

bool SdlWindowPixels::CopyIntoSurface(const std::vector<SDL_Rect>& rects)
{
    if (SDL_MUSTLOCK(fSurface) && SDL_LockSurface(fSurface) != 0)
        return false;
    const auto* from = reinterpret_cast<const uint8*>(fOwn.data());
    for (const SDL_Rect& rect : rects) {
        // The two sides step differently. For a rectangle at x 10, y 2 with fWidth 100, the source
        // offset is 2 * 400 + 40 = 840; in a 16-bit surface of pitch 200 the target offset is 2 *
        // 200 + 20 = 420.
        SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_XRGB8888,
            from + rect.y * fWidth * 4 + rect.x * 4, fWidth * 4, fSurface->format->format,
            static_cast<uint8*>(fSurface->pixels) + rect.y * fSurface->pitch
                + rect.x * fSurface->format->BytesPerPixel,
            fSurface->pitch);
    }
    if (SDL_MUSTLOCK(fSurface))
        SDL_UnlockSurface(fSurface);
    return true;
}

void SdlWindowPixels::Present(const std::vector<PixelRect>& rects)
{
    if (fStale || fSurface == nullptr)
        return;
    std::vector<SDL_Rect> changed;
    changed.reserve(rects.size());
    for (const PixelRect& rect : rects) {
        const int left = std::max(rect.x, 0);
        const int top = std::max(rect.y, 0);
        // Right and bottom come from the unclipped origin, so a part cut off at the left is not
        // added back: x -5 with width 20 gives left 0, right 15.
        const int right = std::min({ rect.x + rect.width, fWidth, fSurface->w });
        const int bottom = std::min({ rect.y + rect.height, fHeight, fSurface->h });
        if (right > left && bottom > top)
            changed.push_back(SDL_Rect { left, top, right - left, bottom - top });
    }
    if (changed.empty())
        return;
    if (!fOwn.empty() && !CopyIntoSurface(changed))
        return;
    // SDL refuses once its surface went with a size change not yet seen
    // here: the window draws into a fresh one.
    if (SDL_UpdateWindowSurfaceRects(fWindow, changed.data(), int(changed.size())) != 0) {
        fStale = true;
        fLost = true;
    }
}

}  // namespace kit::display
