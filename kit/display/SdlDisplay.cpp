// The sdl backend: a borderless SDL2 window over the main screen. Pixels go
// through SDL's window surface (a plain framebuffer: acceleration is turned
// off before the window exists, which costs a fraction of the renderer path
// on machines without a GPU), which the window draws into (SdlWindowPixels).
// Every SDL call of the window is made on the window thread; only
// QuerySdlScreenSize runs elsewhere, before that thread starts SDL. The
// desktop's screensaver is left alone, and SDL installs no signal handlers
// of its own.
#include "DisplayBackend.h"

#include "SdlWindowPixels.h"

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
        : fWindow(window), fEventFd(X11Descriptor(window)), fPixels(window)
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

    PixelBuffer WindowBuffer() override { return fPixels.Buffer(); }

    void Present(const std::vector<PixelRect>& rects) override { fPixels.Present(rects); }

    int EventFd() const override { return fEventFd; }

    std::vector<DisplayEvent> PumpEvents() override
    {
        std::vector<DisplayEvent> events;
        if (fPixels.TakeLost())
            events.push_back(DisplayEvent::kBufferReplaced);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type != SDL_WINDOWEVENT)
                continue;     // keys and the mouse are not this program's input
            switch (event.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
                events.push_back(DisplayEvent::kExposed);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:      // SDL makes a new window surface
                fPixels.MarkStale();
                events.push_back(DisplayEvent::kBufferReplaced);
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
    SdlWindowPixels fPixels;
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

std::unique_ptr<DisplayBackend> MakeSdlDisplay(const PixelRect& pixels, const std::string& title, std::string* error)
{
    if (!StartVideo(error))
        return nullptr;
    SDL_Rect bounds {0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &bounds);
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
