// A plain framebuffer for SDL's wayland driver, which has none: SDL's own
// window surface there is a software-GL texture sent whole on every update
// (a quarter of a core for a 10 Hz title at 1080p). These are wl_shm
// buffers attached straight to the SDL window's wl_surface; a present
// copies and damages only the changed rectangles. Made, used and destroyed
// on the window thread, the thread that also pumps SDL's events. Its own
// event queue keeps its buffer releases apart from SDL's dispatching.
#pragma once

#include "DisplayBackend.h"
#include "PixelRegion.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace kit::display {

class WaylandFramebuffer {
public:
    // nullptr when the window is not on wayland, or (with *error) when the
    // compositor offers no shared memory.
    static std::unique_ptr<WaylandFramebuffer> Make(SDL_Window* window, std::string* error);
    ~WaylandFramebuffer();
    WaylandFramebuffer(const WaylandFramebuffer&) = delete;
    WaylandFramebuffer& operator=(const WaylandFramebuffer&) = delete;

    // Shows the window's pixels, of which only rects changed since the last
    // present. False (with *error) when no buffer could be made.
    bool Present(const PixelBuffer& window, const std::vector<PixelRect>& rects, std::string* error);

private:
    struct Buffer;

    WaylandFramebuffer(wl_display* display, wl_surface* surface, wl_event_queue* queue);
    bool BindShm();
    void ReadReleases();
    Buffer* FreeBuffer(int width, int height, std::string* error);
    void CopyInto(Buffer& buffer, const PixelBuffer& window, const PixelRegion& area);
    void Damage(const PixelRegion& area);

    wl_display* fDisplay;
    wl_surface* fSurface;
    wl_event_queue* fQueue;
    wl_shm* fShm = nullptr;
    std::vector<std::unique_ptr<Buffer>> fBuffers;
    // Changed since the last attach, when every buffer was busy then.
    PixelRegion fPending;
};

}  // namespace kit::display
