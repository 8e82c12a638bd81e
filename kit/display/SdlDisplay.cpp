// The sdl backend: a borderless SDL2 window over the main screen. Pixels go
// through SDL's window surface (a plain framebuffer: acceleration is turned
// off before the window exists, which costs a fraction of the renderer path
// on machines without a GPU), copying only the damaged rectangles. Every SDL
// call of the window is made on the window thread; only QuerySdlScreenSize
// runs elsewhere, before that thread starts SDL. The desktop's screensaver
// is left alone, and SDL installs no signal handlers of its own.
#include "DisplayBackend.h"

#include "PixelRegion.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

namespace kit::display {

namespace {

void SetHints()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// Leaves nothing of SDL behind once no part of it is in use.
void StopVideo()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

bool StartVideo(std::string* error)
{
    SetHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("cannot open a display for sdl (is DISPLAY or WAYLAND_DISPLAY right?): ")
            + SDL_GetError();
        return false;
    }
    return true;
}

// The X connection's descriptor, so the window's loop wakes for display
// events; -1 on other video drivers, which are pumped on a timer.
int X11Descriptor(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return -1;
    return ConnectionNumber(info.info.x11.display);
}

class SdlDisplay : public DisplayBackend {
public:
    explicit SdlDisplay(SDL_Window* window)
        : fWindow(window), fEventFd(X11Descriptor(window))
    {
        SDL_ShowCursor(SDL_DISABLE);
    }

    ~SdlDisplay() override
    {
        SDL_DestroyWindow(fWindow);
        StopVideo();
    }

    void Show() override
    {
        SDL_ShowWindow(fWindow);
        SDL_RaiseWindow(fWindow);
    }

    void Hide() override { SDL_HideWindow(fWindow); }

    void Present(const PixelBuffer& window, const std::vector<PixelRect>& rects) override
    {
        SDL_Surface* surface = SDL_GetWindowSurface(fWindow);
        if (surface == nullptr || rects.empty())
            return;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
            return;
        std::vector<SDL_Rect> copied;
        copied.reserve(rects.size());
        for (const PixelRect& rect : rects) {
            const int left = std::max(rect.x, 0);
            const int top = std::max(rect.y, 0);
            const int right = std::min({rect.x + rect.width, window.width, surface->w});
            const int bottom = std::min({rect.y + rect.height, window.height, surface->h});
            if (right <= left || bottom <= top)
                continue;
            const uint8* from = window.data + top * window.stride + left * 4;
            auto* to = static_cast<uint8*>(surface->pixels) + top * surface->pitch
                + left * surface->format->BytesPerPixel;
            SDL_ConvertPixels(right - left, bottom - top, SDL_PIXELFORMAT_XRGB8888, from, window.stride,
                surface->format->format, to, surface->pitch);
            copied.push_back(SDL_Rect{left, top, right - left, bottom - top});
        }
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        if (!copied.empty())
            SDL_UpdateWindowSurfaceRects(fWindow, copied.data(), int(copied.size()));
    }

    int EventFd() const override { return fEventFd; }

    std::vector<DisplayEvent> PumpEvents() override
    {
        std::vector<DisplayEvent> events;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type != SDL_WINDOWEVENT)
                continue;     // keys and the mouse are not this program's input
            switch (event.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:      // a new window surface starts blank
                events.push_back(DisplayEvent::kExposed);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                events.push_back(DisplayEvent::kFocusGained);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                events.push_back(DisplayEvent::kFocusLost);
                break;
            default:
                break;
            }
        }
        return events;
    }

private:
    SDL_Window* fWindow;
    int fEventFd;
};

}  // namespace

bool QuerySdlScreenSize(int32* width, int32* height, std::string* error)
{
    if (!StartVideo(error))
        return false;
    SDL_Rect bounds;
    const bool ok = SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0;
    if (ok) {
        *width = bounds.w;
        *height = bounds.h;
    } else {
        *error = std::string("sdl finds no screen: ") + SDL_GetError();
    }
    StopVideo();
    return ok;
}

std::unique_ptr<DisplayBackend> MakeSdlDisplay(BRect frame, const std::string& title, std::string* error)
{
    if (!StartVideo(error))
        return nullptr;
    SDL_Rect bounds {0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &bounds);
    const cairo_rectangle_int_t pixels = PixelsOf(frame);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), bounds.x + pixels.x, bounds.y + pixels.y,
        std::max(1, pixels.width), std::max(1, pixels.height), SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (window == nullptr) {
        *error = std::string("cannot make the sdl window: ") + SDL_GetError();
        StopVideo();
        return nullptr;
    }
    return std::make_unique<SdlDisplay>(window);
}

}  // namespace kit::display
