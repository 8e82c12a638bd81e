// The sdl backend: a borderless SDL2 window over the whole main screen.
// Pixels go through SDL's window surface, which the window draws into
// (SdlWindowPixels; SdlVideo.cpp says which surface each driver gives),
// presenting only the damaged rectangles; except on wayland, where SDL has
// no plain framebuffer: there the window draws into a buffer of the
// backend's own and WaylandFramebuffer attaches shared-memory buffers of
// its own; and on the console (KMS/DRM), where the window draws into the
// kernel's buffer that KmsFramebuffer shows. Every SDL call of the window is made on the window
// thread; only QuerySdlScreenSize runs elsewhere, before that thread starts SDL. The desktop's
// screensaver is left alone, and SDL installs no signal handlers of its own.
#include "DisplayBackend.h"

#include "KmsFramebuffer.h"
#include "SdlKeys.h"
#include "SdlVideo.h"
#include "SdlWindowPixels.h"
#include "WaylandFramebuffer.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <string>
#include <utility>

namespace kit::display {

namespace {

// SDL gives no window surface on some drivers and set-ups (a renderer it
// cannot make); nothing could ever be shown, so start-up ends.
std::string NoSurfaceMessage()
{
    const char* reason = SDL_GetError();
    return "sdl gives no window surface on its " + SdlDriverName()
        + " driver: " + (reason != nullptr && reason[0] != '\0' ? reason : "no reason given");
}

// Borderless at the screen's bounds covers the screen only where the
// window is placed where it asks (x11, as window managers leave a
// borderless window there); Wayland ignores the position and a desktop
// shell keeps its panel above, and KMS/DRM has one mode per screen, so
// there the window asks for desktop full screen. The drivers that show
// nothing (offscreen, dummy: only when named) keep a plain window.
Uint32 WindowFlags()
{
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    const std::string driver = SdlDriverName();
    const bool placesItsOwnWindows = driver == "wayland" || driver == "KMSDRM";
    return placesItsOwnWindows ? flags | SDL_WINDOW_FULLSCREEN_DESKTOP : flags;
}

// SDL marks a borderless X window for the window manager only when the
// server already knows the Motif hints atom, which a server whose window
// manager starts after this program does not: the window then got a title
// bar and was placed below the panels. The hint is set here in any case.
void MarkBorderlessOnX11(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    const Atom motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // flags (decorations given), functions, decorations (none), input mode, status
    const long hints[5] = { 1L << 1, 0, 0, 0, 0 };
    XChangeProperty(display, info.info.x11.window, motifHints, motifHints, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(hints), 5);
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

// The window's pixels on wayland, where SDL's surface is never asked for:
// the window size, re-made (old pixels kept where both overlap) when SDL
// reports a new size.
class OwnPixels {
public:
    explicit OwnPixels(SDL_Window* window) : fWindow(window) {}

    PixelBuffer Buffer()
    {
        if (fStale)
            Resize();
        return Current();
    }
    void MarkStale() { fStale = true; }

private:
    void Resize()
    {
        fStale = false;
        int32 width = 1;
        int32 height = 1;
        SDL_GetWindowSize(fWindow, &width, &height);
        width = std::max(width, 1);
        height = std::max(height, 1);
        if (width == fWidth && height == fHeight && !fPixels.empty())
            return;
        std::vector<uint32> pixels(size_t(width) * size_t(height), 0);
        CopyOverlap(Current(),
            { reinterpret_cast<uint8*>(pixels.data()), width * 4, width, height });
        fPixels = std::move(pixels);
        fWidth = width;
        fHeight = height;
    }

    PixelBuffer Current()
    {
        return { reinterpret_cast<uint8*>(fPixels.data()), fWidth * 4, fWidth, fHeight };
    }

    SDL_Window* fWindow;
    std::vector<uint32> fPixels;
    int32 fWidth = 0;
    int32 fHeight = 0;
    bool fStale = true;
};

class SdlDisplay : public DisplayBackend {
public:
    SdlDisplay(SDL_Window* window, std::unique_ptr<WaylandFramebuffer> waylandFramebuffer,
        std::unique_ptr<KmsFramebuffer> kmsFramebuffer)
        : fWindow(window),
          fEventFd(X11Descriptor(window)),
          fWaylandFramebuffer(std::move(waylandFramebuffer)),
          fKmsFramebuffer(std::move(kmsFramebuffer)),
          fPixels(window),
          fOwnPixels(window),
          fKeyboard(DriverHasDesktopKeyboard(SdlDriverName()))
    {
        SDL_ShowCursor(SDL_DISABLE);
    }

    ~SdlDisplay() override
    {
        fWaylandFramebuffer.reset();
        fKmsFramebuffer.reset();
        SDL_DestroyWindow(fWindow);
        StopSdlVideo();
    }

    void Show() override
    {
        if (fKmsFramebuffer != nullptr)
            fKmsFramebuffer->Show();
        SDL_ShowWindow(fWindow);
        SDL_RaiseWindow(fWindow);
    }

    void Hide() override
    {
        SDL_HideWindow(fWindow);
        if (fWaylandFramebuffer != nullptr)
            fWaylandFramebuffer->WindowHidden();
        if (fKmsFramebuffer != nullptr)
            fKmsFramebuffer->Hide();
    }

    PixelBuffer WindowBuffer() override
    {
        if (fWaylandFramebuffer != nullptr)
            return fOwnPixels.Buffer();
        if (fKmsFramebuffer != nullptr)
            return fKmsFramebuffer->Buffer();
        const PixelBuffer buffer = fPixels.Buffer();
        if (fPixels.SurfaceMissing())
            ExitWithMessage(NoSurfaceMessage());
        return buffer;
    }

    void Present(const std::vector<PixelRect>& rects) override
    {
        std::string error;
        if (fKmsFramebuffer != nullptr) {
            if (!fKmsFramebuffer->Present(rects, &error))
                ExitWithMessage(error);
            return;
        }
        if (fWaylandFramebuffer == nullptr) {
            fPixels.Present(rects);
            return;
        }
        if (!fWaylandFramebuffer->Present(fOwnPixels.Buffer(), rects, &error))
            ExitWithMessage(error);
    }

    int EventFd() const override { return fEventFd; }

    std::vector<DisplayEvent> PumpEvents() override
    {
        ExitIfWaylandIsGone();
        std::vector<DisplayEvent> events;
        if (fPixels.TakeLost())
            events.push_back(DisplayEvent::kBufferReplaced);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_KEYDOWN && fKeyboard) {
                std::string bytes = KeyDownBytes(event.key.keysym.sym);
                if (!bytes.empty() && fKeys.size() < kMaxPendingKeys)
                    fKeys.push_back(std::move(bytes));
                continue;
            }
            if (event.type != SDL_WINDOWEVENT)
                continue;  // the mouse is not this program's input
            switch (event.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
                events.push_back(DisplayEvent::kExposed);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:  // SDL makes a new window surface
                fPixels.MarkStale();
                fOwnPixels.MarkStale();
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

    std::vector<std::string> TakeKeyPresses() override { return std::exchange(fKeys, {}); }

private:
    // A window thread that fell behind takes at most this many keys from
    // one pump; a key held down gives about 30 a second.
    static constexpr size_t kMaxPendingKeys = 64;

    // When the X server goes, Xlib calls the handler StartSdlVideo set; a
    // Wayland window would go on with nothing to show on.
    void ExitIfWaylandIsGone()
    {
        if (fWaylandFramebuffer == nullptr)
            return;
        const std::string error = fWaylandFramebuffer->ConnectionError();
        if (!error.empty())
            ExitWithMessage(error);
    }

    SDL_Window* fWindow;
    int fEventFd;
    std::unique_ptr<WaylandFramebuffer> fWaylandFramebuffer;  // on wayland only
    std::unique_ptr<KmsFramebuffer> fKmsFramebuffer;          // on the console only
    SdlWindowPixels fPixels;                                  // every other driver
    OwnPixels fOwnPixels;                                     // wayland
    bool fKeyboard;                                           // the desktop keyboard is ours
    std::vector<std::string> fKeys;                           // pressed since the last pump
};

}  // namespace

bool QuerySdlScreenSize(int32* width, int32* height, std::string* error)
{
    if (!StartSdlVideo(error))
        return false;
    SDL_Rect bounds;
    const bool ok = SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0;
    if (ok) {
        *width = bounds.w;
        *height = bounds.h;
    } else {
        *error = std::string("sdl finds no screen: ") + SDL_GetError();
    }
    StopSdlVideo();
    return ok;
}

std::unique_ptr<DisplayBackend> MakeSdlDisplay(const PixelRect& pixels, const std::string& title,
    std::string* error)
{
    if (!StartSdlVideo(error))
        return nullptr;
    SDL_Rect bounds { 0, 0, 0, 0 };
    SDL_GetDisplayBounds(0, &bounds);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), bounds.x + pixels.x, bounds.y + pixels.y,
        std::max(1, pixels.width), std::max(1, pixels.height), WindowFlags());
    if (window == nullptr) {
        *error = std::string("cannot make the sdl window: ") + SDL_GetError();
        StopSdlVideo();
        return nullptr;
    }
    MarkBorderlessOnX11(window);
    // On wayland SDL's window surface is never asked for: making it would
    // put SDL's own buffers on the same wl_surface.
    // Nor on the console, where it would be a GL texture.
    std::string framebufferError;
    std::unique_ptr<WaylandFramebuffer> waylandFramebuffer
        = WaylandFramebuffer::Make(window, &framebufferError);
    std::unique_ptr<KmsFramebuffer> kmsFramebuffer
        = framebufferError.empty() ? KmsFramebuffer::Make(window, &framebufferError) : nullptr;
    if (waylandFramebuffer == nullptr && kmsFramebuffer == nullptr
        && (!framebufferError.empty() || SDL_GetWindowSurface(window) == nullptr)) {
        *error = framebufferError.empty() ? NoSurfaceMessage() : framebufferError;
        SDL_DestroyWindow(window);
        StopSdlVideo();
        return nullptr;
    }
    return std::make_unique<SdlDisplay>(window, std::move(waylandFramebuffer),
        std::move(kmsFramebuffer));
}

}  // namespace kit::display
