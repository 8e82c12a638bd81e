#include "WaylandFramebuffer.h"

#include <SDL_syswm.h>
#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kit::display {

namespace {

// Two buffers alternate while the compositor holds the one last shown; a
// third covers a compositor slow to release.
constexpr size_t kMaxBuffers = 3;

}  // namespace

struct WaylandFramebuffer::Buffer {
    wl_buffer* buffer = nullptr;
    uint8* pixels = nullptr;
    size_t size = 0;
    int32 width = 0;
    int32 height = 0;
    int32 stride = 0;
    bool busy = false;  // attached, and not yet released by the compositor
    PixelRegion stale;  // what the window changed since this buffer was filled

    ~Buffer()
    {
        if (buffer != nullptr)
            wl_buffer_destroy(buffer);
        if (pixels != nullptr)
            munmap(pixels, size);
    }
};

namespace {

void OnRelease(void* data, wl_buffer*)
{
    *static_cast<bool*>(data) = false;  // the buffer's busy flag
}

constexpr wl_buffer_listener kBufferListener = { OnRelease };

struct Globals {
    wl_shm* shm = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
};

// wl_compositor 4 has damage in buffer pixels.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
    uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && globals->shm == nullptr)
        globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_compositor_interface.name) == 0
        && globals->compositor == nullptr)
        globals->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name,
            &wl_compositor_interface, std::min<uint32_t>(version, 4)));
    else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0
        && globals->subcompositor == nullptr)
        globals->subcompositor = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
}

void OnGlobalRemoved(void*, wl_registry*, uint32_t)
{
}

constexpr wl_registry_listener kRegistryListener = { OnGlobal, OnGlobalRemoved };

}  // namespace

std::unique_ptr<WaylandFramebuffer> WaylandFramebuffer::Make(SDL_Window* window, std::string* error)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
        return nullptr;
    wl_display* display = info.info.wl.display;
    std::unique_ptr<WaylandFramebuffer> framebuffer(
        new WaylandFramebuffer(display, info.info.wl.surface, wl_display_create_queue(display)));
    if (!framebuffer->BindGlobals()) {
        *error = "the Wayland compositor lacks shared memory (wl_shm) or subsurfaces "
                 "(wl_subcompositor)";
        return nullptr;
    }
    framebuffer->MakeContentSurface();
    return framebuffer;
}

WaylandFramebuffer::WaylandFramebuffer(wl_display* display, wl_surface* surface,
    wl_event_queue* queue)
    : fDisplay(display), fWindowSurface(surface), fQueue(queue)
{
}

WaylandFramebuffer::~WaylandFramebuffer()
{
    fBuffers.clear();
    fWindowBuffer.reset();
    if (fSubsurface != nullptr)
        wl_subsurface_destroy(fSubsurface);
    if (fContent != nullptr)
        wl_surface_destroy(fContent);
    if (fSubcompositor != nullptr)
        wl_subcompositor_destroy(fSubcompositor);
    if (fCompositor != nullptr)
        wl_compositor_destroy(fCompositor);
    if (fShm != nullptr)
        wl_shm_destroy(fShm);
    wl_display_flush(fDisplay);
    wl_event_queue_destroy(fQueue);
}

// The registry is asked through a wrapper on this queue, so the globals
// (and later every event of the buffers) never reach SDL's dispatching.
bool WaylandFramebuffer::BindGlobals()
{
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(fDisplay));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), fQueue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    Globals globals;
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    const int status = wl_display_roundtrip_queue(fDisplay, fQueue);
    wl_registry_destroy(registry);
    fShm = globals.shm;
    fCompositor = globals.compositor;
    fSubcompositor = globals.subcompositor;
    return status >= 0 && fShm != nullptr && fCompositor != nullptr && fSubcompositor != nullptr;
}

// Desynchronized, so its commits show at once without one of the window's
// surface; no input region, so the pointer stays on SDL's surface, where
// SDL hides it.
void WaylandFramebuffer::MakeContentSurface()
{
    fContent = wl_compositor_create_surface(fCompositor);
    fSubsurface = wl_subcompositor_get_subsurface(fSubcompositor, fContent, fWindowSurface);
    wl_subsurface_set_position(fSubsurface, 0, 0);
    wl_subsurface_set_desync(fSubsurface);
    wl_region* nothing = wl_compositor_create_region(fCompositor);
    wl_surface_set_input_region(fContent, nothing);
    wl_region_destroy(nothing);
}

std::string WaylandFramebuffer::ConnectionError() const
{
    const int error = wl_display_get_error(fDisplay);
    if (error == 0)
        return "";
    return std::string("the connection to the Wayland compositor failed: ") + std::strerror(error);
}

// Releases reach this queue only when the connection is read; SDL reads it
// when its events are pumped, which may not have happened since the last
// present. Never blocks. False once the connection failed: a failed
// connection dispatches nothing, so waiting for the queue to empty would
// never end.
bool WaylandFramebuffer::ReadReleases()
{
    while (wl_display_prepare_read_queue(fDisplay, fQueue) != 0) {
        if (wl_display_dispatch_queue_pending(fDisplay, fQueue) < 0)
            return false;
    }
    wl_display_flush(fDisplay);
    pollfd readable { wl_display_get_fd(fDisplay), POLLIN, 0 };
    if (poll(&readable, 1, 0) > 0)
        wl_display_read_events(fDisplay);
    else
        wl_display_cancel_read(fDisplay);
    return wl_display_dispatch_queue_pending(fDisplay, fQueue) >= 0;
}

std::unique_ptr<WaylandFramebuffer::Buffer> WaylandFramebuffer::MakeBuffer(int32 width,
    int32 height, std::string* error)
{
    auto buffer = std::make_unique<Buffer>();
    buffer->width = width;
    buffer->height = height;
    buffer->stride = width * 4;
    buffer->size = size_t(buffer->stride) * size_t(height);
    const int fd = memfd_create("quorvant-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(buffer->size)) != 0) {
        *error = std::string("cannot make a window buffer of ") + std::to_string(buffer->size)
            + " bytes: " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    void* pixels = mmap(nullptr, buffer->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        *error = std::string("cannot map a window buffer: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    buffer->pixels = static_cast<uint8*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(fShm, fd, int32_t(buffer->size));
    buffer->buffer
        = wl_shm_pool_create_buffer(pool, 0, width, height, buffer->stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer->buffer, &kBufferListener, &buffer->busy);
    buffer->stale = PixelRegion(cairo_rectangle_int_t { 0, 0, width, height });
    return buffer;
}

// A new size starts a new set of buffers (and the content's opaque region).
WaylandFramebuffer::Buffer* WaylandFramebuffer::FreeBuffer(int32 width, int32 height,
    std::string* error)
{
    if (!fBuffers.empty() && (fBuffers[0]->width != width || fBuffers[0]->height != height)) {
        fBuffers.clear();
        fWindowBuffer.reset();
        fWindowBufferAttached = false;
    }
    if (fBuffers.empty()) {
        wl_region* opaque = wl_compositor_create_region(fCompositor);
        wl_region_add(opaque, 0, 0, width, height);
        wl_surface_set_opaque_region(fContent, opaque);
        wl_region_destroy(opaque);
    }
    for (const auto& buffer : fBuffers) {
        if (!buffer->busy)
            return buffer.get();
    }
    if (fBuffers.size() >= kMaxBuffers)
        return nullptr;
    std::unique_ptr<Buffer> buffer = MakeBuffer(width, height, error);
    if (buffer == nullptr)
        return nullptr;
    fBuffers.push_back(std::move(buffer));
    return fBuffers.back().get();
}

// The window's own surface maps (and the subsurface with it) only with a
// buffer; a blank one of the window's size, attached once per showing.
bool WaylandFramebuffer::AttachWindowBuffer(int32 width, int32 height, std::string* error)
{
    if (fWindowBufferAttached)
        return true;
    if (fWindowBuffer == nullptr && (fWindowBuffer = MakeBuffer(width, height, error)) == nullptr)
        return false;
    wl_surface_attach(fWindowSurface, fWindowBuffer->buffer, 0, 0);
    wl_surface_damage(fWindowSurface, 0, 0, width, height);
    wl_surface_commit(fWindowSurface);
    fWindowBufferAttached = true;
    return true;
}

void WaylandFramebuffer::WindowHidden()
{
    wl_surface_attach(fContent, nullptr, 0, 0);
    wl_surface_commit(fContent);
    wl_display_flush(fDisplay);
    fWindowBufferAttached = false;
}

// XRGB8888 is cairo's RGB24 on this little-endian machine: rows copy as they are.
void WaylandFramebuffer::CopyInto(Buffer& buffer, const PixelBuffer& window,
    const PixelRegion& area)
{
    for (const cairo_rectangle_int_t& rect : area.Rects()) {
        for (int32 y = rect.y; y < rect.y + rect.height; ++y) {
            std::memcpy(buffer.pixels + size_t(y) * size_t(buffer.stride) + size_t(rect.x) * 4,
                window.data + size_t(y) * size_t(window.stride) + size_t(rect.x) * 4,
                size_t(rect.width) * 4);
        }
    }
}

void WaylandFramebuffer::Damage(const PixelRegion& area)
{
    const bool inBufferPixels = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(fContent))
        >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    for (const cairo_rectangle_int_t& rect : area.Rects()) {
        if (inBufferPixels)
            wl_surface_damage_buffer(fContent, rect.x, rect.y, rect.width, rect.height);
        else
            wl_surface_damage(fContent, rect.x, rect.y, rect.width, rect.height);
    }
}

bool WaylandFramebuffer::Present(const PixelBuffer& window, const std::vector<PixelRect>& rects,
    std::string* error)
{
    if (!ReadReleases()) {
        *error = ConnectionError();
        if (error->empty())
            *error = "the connection to the Wayland compositor failed";
        return false;
    }
    const cairo_rectangle_int_t whole { 0, 0, window.width, window.height };
    PixelRegion changed = fPending;
    for (const PixelRect& rect : rects)
        changed.Include(cairo_rectangle_int_t { rect.x, rect.y, rect.width, rect.height });
    changed.IntersectWith(whole);
    if (changed.IsEmpty())
        return true;
    Buffer* buffer = FreeBuffer(window.width, window.height, error);
    if (!error->empty() || !AttachWindowBuffer(window.width, window.height, error))
        return false;
    if (buffer == nullptr) {
        fPending = changed;  // every buffer is on screen or queued: shown with the next present
        return true;
    }
    for (const auto& other : fBuffers) {
        if (other.get() != buffer)
            other->stale.Include(changed);
    }
    PixelRegion fill = buffer->stale;
    fill.Include(changed);
    fill.IntersectWith(whole);
    CopyInto(*buffer, window, fill);
    buffer->stale.MakeEmpty();
    wl_surface_attach(fContent, buffer->buffer, 0, 0);
    Damage(changed);
    wl_surface_commit(fContent);
    buffer->busy = true;
    fPending.MakeEmpty();
    wl_display_flush(fDisplay);
    return true;
}

}  // namespace kit::display
