// A plain framebuffer for SDL's wayland driver, which has none: SDL's own
// window surface there is a software-GL texture sent whole on every update
// (a quarter of a core for a 10 Hz title at 1080p). These are wl_shm
// buffers on a surface of our own, an opaque subsurface covering the SDL
// window's surface; a present copies and damages only the changed
// rectangles. A subsurface, because SDL damages its window's whole
// surface at every frame callback, which would make the compositor repaint
// everything at each of our commits; the compositor leaves out damage
// under an opaque surface. The window's own surface gets one blank buffer
// so that it maps. Made, used and destroyed on the window thread, the
// thread that also pumps SDL's events; its own event queue keeps its
// buffer releases apart from SDL's dispatching.
#pragma once

#include "DisplayBackend.h"
#include "PixelRegion.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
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
    bool Present(const PixelBuffer& window, const std::vector<PixelRect>& rects,
        std::string* error);
    // Empty while the compositor is there; once the connection failed (the
    // compositor went away), why.
    std::string ConnectionError() const;

    // After SDL hid the window: weston 10 was seen to go on showing the
    // subsurface once the window's surface lost its role, so the content
    // is taken away too; the next present attaches both again.
    void WindowHidden();

private:
    struct Buffer;

    WaylandFramebuffer(wl_display* display, wl_surface* surface, wl_event_queue* queue);
    bool BindGlobals();
    void MakeContentSurface();
    bool ReadReleases();
    std::unique_ptr<Buffer> MakeBuffer(int32 width, int32 height, std::string* error);
    Buffer* FreeBuffer(int32 width, int32 height, std::string* error);
    bool AttachWindowBuffer(int32 width, int32 height, std::string* error);
    void CopyInto(Buffer& buffer, const PixelBuffer& window, const PixelRegion& area);
    void Damage(const PixelRegion& area);

    wl_display* fDisplay;
    wl_surface* fWindowSurface;  // SDL's
    wl_event_queue* fQueue;
    wl_shm* fShm = nullptr;
    wl_compositor* fCompositor = nullptr;
    wl_subcompositor* fSubcompositor = nullptr;
    wl_surface* fContent = nullptr;  // ours, where the pixels go
    wl_subsurface* fSubsurface = nullptr;
    std::unique_ptr<Buffer> fWindowBuffer;  // blank, under the content
    bool fWindowBufferAttached = false;
    std::vector<std::unique_ptr<Buffer>> fBuffers;
    // Changed since the last attach, when every buffer was busy then.
    PixelRegion fPending;
};

}  // namespace kit::display
