#include "KmsFramebuffer.h"

#include <SDL_syswm.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace kit::display {

namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

struct ResourcesDeleter {
    void operator()(drmModeRes* p) const { drmModeFreeResources(p); }
};
struct ConnectorDeleter {
    void operator()(drmModeConnector* p) const { drmModeFreeConnector(p); }
};
struct EncoderDeleter {
    void operator()(drmModeEncoder* p) const { drmModeFreeEncoder(p); }
};
struct CrtcDeleter {
    void operator()(drmModeCrtc* p) const { drmModeFreeCrtc(p); }
};
using Resources = std::unique_ptr<drmModeRes, ResourcesDeleter>;
using Connector = std::unique_ptr<drmModeConnector, ConnectorDeleter>;
using Encoder = std::unique_ptr<drmModeEncoder, EncoderDeleter>;
using Crtc = std::unique_ptr<drmModeCrtc, CrtcDeleter>;

// The CRTC driving the connector now, else the first one its encoders can use.
uint32 CrtcFor(int fd, const drmModeRes& resources, const drmModeConnector& connector)
{
    if (connector.encoder_id != 0) {
        const Encoder encoder(drmModeGetEncoder(fd, connector.encoder_id));
        if (encoder != nullptr && encoder->crtc_id != 0)
            return encoder->crtc_id;
    }
    for (int i = 0; i < connector.count_encoders; ++i) {
        const Encoder encoder(drmModeGetEncoder(fd, connector.encoders[i]));
        if (encoder == nullptr)
            continue;
        for (int c = 0; c < resources.count_crtcs && c < 32; ++c) {
            if ((encoder->possible_crtcs & (1u << c)) != 0)
                return resources.crtcs[c];
        }
    }
    return 0;
}

}  // namespace

// Where the buffer goes: a connected output, its CRTC and mode, and what
// the CRTC showed before, to give back.
struct KmsScreen {
    uint32 connector = 0;
    uint32 crtc = 0;
    drmModeModeInfo mode {};
    std::optional<drmModeCrtc> before;  // with a framebuffer; none when it showed nothing
};

struct KmsDumbBuffer {
    int fd = -1;
    uint32 handle = 0;
    uint32 framebuffer = 0;
    uint8* pixels = nullptr;
    size_t size = 0;
    int32 width = 0;
    int32 height = 0;
    int32 stride = 0;

    ~KmsDumbBuffer()
    {
        if (pixels != nullptr)
            munmap(pixels, size);
        if (framebuffer != 0)
            drmModeRmFB(fd, framebuffer);
        if (handle != 0)
            drmModeDestroyDumbBuffer(fd, handle);
    }
};

namespace {

// The output SDL measured: the first connected one with a mode of the
// size SDL reports for the screen (its mode now, else the one it prefers).
std::unique_ptr<KmsScreen> FindScreen(int fd, int32 width, int32 height,
    std::string* error)
{
    const Resources resources(drmModeGetResources(fd));
    if (resources == nullptr) {
        *error = "cannot read the outputs: " + Reason(errno);
        return nullptr;
    }
    for (int i = 0; i < resources->count_connectors; ++i) {
        const Connector connector(drmModeGetConnector(fd, resources->connectors[i]));
        if (connector == nullptr || connector->connection != DRM_MODE_CONNECTED)
            continue;
        const uint32 crtcId = CrtcFor(fd, *resources, *connector);
        if (crtcId == 0)
            continue;
        auto screen = std::make_unique<KmsScreen>();
        screen->connector = connector->connector_id;
        screen->crtc = crtcId;
        const Crtc crtc(drmModeGetCrtc(fd, crtcId));
        if (crtc != nullptr && crtc->buffer_id != 0)
            screen->before = *crtc;
        const drmModeModeInfo* mode = nullptr;
        if (crtc != nullptr && crtc->mode_valid && crtc->mode.hdisplay == width
            && crtc->mode.vdisplay == height)
            mode = &crtc->mode;
        for (int m = 0; mode == nullptr && m < connector->count_modes; ++m) {
            const drmModeModeInfo& candidate = connector->modes[m];
            if (candidate.hdisplay == width && candidate.vdisplay == height)
                mode = &candidate;
        }
        if (mode == nullptr)
            continue;
        screen->mode = *mode;
        return screen;
    }
    *error = "no connected output shows " + std::to_string(width) + "x" + std::to_string(height);
    return nullptr;
}

std::unique_ptr<KmsDumbBuffer> MakeDumbBuffer(int fd, int32 width, int32 height,
    std::string* error)
{
    auto buffer = std::make_unique<KmsDumbBuffer>();
    buffer->fd = fd;
    uint32 pitch = 0;
    uint64 size = 0;
    if (drmModeCreateDumbBuffer(fd, uint32(width), uint32(height), 32, 0, &buffer->handle, &pitch,
            &size)
        != 0) {
        *error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height)
            + " buffer: " + Reason(errno);
        return nullptr;
    }
    // The kernel's figures are checked before anything is drawn by them.
    if (pitch % 4 != 0 || pitch < uint32(width) * 4 || size < uint64(pitch) * uint32(height)) {
        *error = "the driver gave a buffer of " + std::to_string(size) + " bytes, "
            + std::to_string(pitch) + " a row, too small for " + std::to_string(width) + "x"
            + std::to_string(height);
        return nullptr;
    }
    buffer->stride = int32(pitch);
    buffer->size = size_t(size);
    buffer->width = width;
    buffer->height = height;
    // Depth 24 at 32 bits a pixel is XRGB8888: cairo's RGB24, drawn into as it is.
    if (drmModeAddFB(fd, uint32(width), uint32(height), 24, 32, pitch, buffer->handle,
            &buffer->framebuffer)
        != 0) {
        *error = "cannot make a framebuffer: " + Reason(errno);
        return nullptr;
    }
    uint64 offset = 0;
    if (drmModeMapDumbBuffer(fd, buffer->handle, &offset) != 0) {
        *error = "cannot map the buffer: " + Reason(errno);
        return nullptr;
    }
    void* pixels = mmap(nullptr, buffer->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(offset));
    if (pixels == MAP_FAILED) {
        *error = "cannot map the buffer: " + Reason(errno);
        return nullptr;
    }
    buffer->pixels = static_cast<uint8*>(pixels);
    std::memset(buffer->pixels, 0, buffer->size);
    return buffer;
}

}  // namespace

std::unique_ptr<KmsFramebuffer> KmsFramebuffer::Make(SDL_Window* window, std::string* error)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_KMSDRM)
        return nullptr;
    const int fd = info.info.kmsdrm.drm_fd;
    const std::string device = "/dev/dri/card" + std::to_string(info.info.kmsdrm.dev_index);
    SDL_DisplayMode desktop;
    if (fd < 0 || SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        *error = "sdl gives no screen on " + device;
        return nullptr;
    }
    std::string why;
    std::unique_ptr<KmsScreen> screen = FindScreen(fd, desktop.w, desktop.h, &why);
    std::unique_ptr<KmsDumbBuffer> buffer
        = screen != nullptr ? MakeDumbBuffer(fd, desktop.w, desktop.h, &why) : nullptr;
    if (buffer == nullptr) {
        *error = device + ": " + why;
        return nullptr;
    }
    return std::unique_ptr<KmsFramebuffer>(
        new KmsFramebuffer(fd, device, std::move(screen), std::move(buffer)));
}

KmsFramebuffer::KmsFramebuffer(int fd, std::string device, std::unique_ptr<KmsScreen> screen,
    std::unique_ptr<KmsDumbBuffer> buffer)
    : fFd(fd),
      fDevice(std::move(device)),
      fScreen(std::move(screen)),
      fBuffer(std::move(buffer))
{
}

KmsFramebuffer::~KmsFramebuffer()
{
    if (fShown)
        GiveBack();
}

PixelBuffer KmsFramebuffer::Buffer() const
{
    return { fBuffer->pixels, fBuffer->stride, fBuffer->width, fBuffer->height };
}

bool KmsFramebuffer::Show(std::string* error)
{
    if (fShown)
        return true;
    // Master may have been dropped at the last hide, or by SDL; where this
    // process is master already, asking again changes nothing.
    drmSetMaster(fFd);
    uint32 connector = fScreen->connector;
    if (drmModeSetCrtc(fFd, fScreen->crtc, fBuffer->framebuffer, 0, 0, &connector, 1,
            &fScreen->mode)
        != 0) {
        const int why = errno;
        *error = "cannot show the window on " + fDevice + ": " + Reason(why)
            + (why == EACCES || why == EPERM
                    ? " (another program holds the screen: stop the desktop or display server)"
                    : "");
        return false;
    }
    fShown = true;
    return true;
}

void KmsFramebuffer::Hide()
{
    if (!fShown)
        return;
    GiveBack();
    fShown = false;
}

void KmsFramebuffer::GiveBack()
{
    if (fScreen->before) {
        drmModeCrtc& before = *fScreen->before;
        uint32 connector = fScreen->connector;
        drmModeSetCrtc(fFd, fScreen->crtc, before.buffer_id, before.x, before.y, &connector, 1,
            before.mode_valid ? &before.mode : &fScreen->mode);
    } else {
        // Nothing was shown before: black, until another program takes the screen.
        std::memset(fBuffer->pixels, 0, fBuffer->size);
        Present({ { 0, 0, fBuffer->width, fBuffer->height } });
    }
    drmDropMaster(fFd);
}

void KmsFramebuffer::Present(const std::vector<PixelRect>& rects)
{
    // Drivers that scan the buffer out directly need no word; those that
    // copy it (USB, virtual and server GPUs) copy only these rectangles.
    if (fDirtyUnsupported || rects.empty())
        return;
    std::vector<drmModeClip> clips;
    clips.reserve(rects.size());
    for (const PixelRect& r : rects) {
        const int32 x1 = std::clamp(r.x, 0, fBuffer->width);
        const int32 y1 = std::clamp(r.y, 0, fBuffer->height);
        const int32 x2 = std::clamp(r.x + r.width, x1, fBuffer->width);
        const int32 y2 = std::clamp(r.y + r.height, y1, fBuffer->height);
        if (x2 > x1 && y2 > y1)
            clips.push_back({ uint16(x1), uint16(y1), uint16(x2), uint16(y2) });
    }
    if (clips.empty())
        return;
    if (drmModeDirtyFB(fFd, fBuffer->framebuffer, clips.data(), uint32(clips.size())) != 0
        && (errno == ENOSYS || errno == EOPNOTSUPP))
        fDirtyUnsupported = true;
}

}  // namespace kit::display
