/*
 * Shows the window's memory on a console output through two kernel buffers. Make picks the output,
 * its CRTC and its mode, and gets both buffers before the object exists, so a failure leaves the
 * screen as it was. Present then drives everything: it marks the damage in both buffers, waits for
 * the last flip, copies what the target buffer lacks and either takes the screen, flips, or draws
 * into the shown buffer. fFront, fOnScreen, fCanFlip and fFlipPending carry the state between
 * calls, and WaitForFlip has to come before a buffer is written or the CRTC is given back.
 */
#include "KmsFramebuffer.h"

#include "PixelRegion.h"

#include <SDL_syswm.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <poll.h>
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
    // An attached encoder with a CRTC means the output is lit already; keeping that CRTC lets
    // FindScreen see the mode and picture it shows now.
    if (connector.encoder_id != 0) {
        const Encoder encoder(drmModeGetEncoder(fd, connector.encoder_id));
        if (encoder != nullptr && encoder->crtc_id != 0)
            return encoder->crtc_id;
    }
    for (int i = 0; i < connector.count_encoders; ++i) {
        const Encoder encoder(drmModeGetEncoder(fd, connector.encoders[i]));
        if (encoder == nullptr)
            continue;
        // Bit c of possible_crtcs stands for the index c in resources.crtcs, not for an id: a mask
        // of 0x2 picks crtcs[1]. The mask has 32 bits, hence the bound on the shift.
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

// A dumb buffer the screen can show, and what the window changed since it
// was last filled.
struct KmsScanout {
    // Borrowed: the destructor uses it to release the buffer but does not close it.
    int fd = -1;
    uint32 handle = 0;
    uint32 framebuffer = 0;
    uint8* pixels = nullptr;
    size_t size = 0;
    int32 width = 0;
    int32 height = 0;
    int32 stride = 0;
    // Pixels that are newer in the window's memory than in this buffer. Each buffer has its own
    // set, since a frame is copied into just one of them.
    PixelRegion stale;

    // Also clears up after a MakeScanout that stopped halfway: zero or null marks a step not
    // reached. The mapping and the framebuffer go before the handle they were made from.
    ~KmsScanout()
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
std::unique_ptr<KmsScreen> FindScreen(int fd, int32 width, int32 height, std::string* error)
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
        // A copy by value, because the Crtc pointer frees its struct at the end of this pass.
        if (crtc != nullptr && crtc->buffer_id != 0)
            screen->before = *crtc;
        const drmModeModeInfo* mode = nullptr;
        // The mode in use wins when its size fits. Otherwise the first listed mode of that size is
        // taken, so of two 1920x1080 entries with different rates the earlier one is used.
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
        // mode points into crtc or connector, both freed when the function returns, so the struct
        // itself is copied.
        screen->mode = *mode;
        return screen;
    }
    *error = "no connected output shows " + std::to_string(width) + "x" + std::to_string(height);
    return nullptr;
}

// Each resource is stored in the KmsScanout as soon as it is obtained, so any early return
// releases what was made so far.
std::unique_ptr<KmsScanout> MakeScanout(int fd, int32 width, int32 height, std::string* error)
{
    auto buffer = std::make_unique<KmsScanout>();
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
    // Not a position within the buffer but a token for mmap on this same descriptor.
    uint64 offset = 0;
    if (drmModeMapDumbBuffer(fd, buffer->handle, &offset) != 0) {
        *error = "cannot map the buffer: " + Reason(errno);
        return nullptr;
    }
    void* pixels
        = mmap(nullptr, buffer->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(offset));
    // MAP_FAILED is not null, so it must not reach the pixels field, where the destructor would
    // unmap it.
    if (pixels == MAP_FAILED) {
        *error = "cannot map the buffer: " + Reason(errno);
        return nullptr;
    }
    buffer->pixels = static_cast<uint8*>(pixels);
    std::memset(buffer->pixels, 0, buffer->size);
    // All of it counts as stale, so the first copy fills the whole buffer however small the first
    // presented rectangle is.
    buffer->stale.Include(cairo_rectangle_int_t { 0, 0, width, height });
    return buffer;
}

}  // namespace

// A null result with *error untouched means another video driver, and MakeSdlDisplay goes on to
// SDL's window surface; with *error set, it gives up.
std::unique_ptr<KmsFramebuffer> KmsFramebuffer::Make(SDL_Window* window, std::string* error)
{
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know its layout, so it is filled in before the
    // call.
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
    std::array<std::unique_ptr<KmsScanout>, 2> scanouts;
    // why links the steps: once FindScreen or the first buffer has failed, no further buffer is
    // made, and the return below frees the one that was.
    for (auto& scanout : scanouts) {
        if (screen != nullptr && why.empty())
            scanout = MakeScanout(fd, desktop.w, desktop.h, &why);
    }
    if (!why.empty()) {
        *error = device + ": " + why;
        return nullptr;
    }
    return std::unique_ptr<KmsFramebuffer>(
        new KmsFramebuffer(fd, device, std::move(screen), std::move(scanouts)));
}

// fPixels is sized from the member fScanouts, as the parameter has been moved from by then. This
// relies on fScanouts being declared before fPixels in the class.
KmsFramebuffer::KmsFramebuffer(int fd, std::string device, std::unique_ptr<KmsScreen> screen,
    std::array<std::unique_ptr<KmsScanout>, 2> scanouts)
    : fFd(fd),
      fDevice(std::move(device)),
      fScreen(std::move(screen)),
      fScanouts(std::move(scanouts)),
      fPixels(size_t(fScanouts[0]->width) * size_t(fScanouts[0]->height), 0)
{
}

KmsFramebuffer::~KmsFramebuffer()
{
    // The flip's event carries the address of fFlipPending, so it is awaited while the object
    // lives. GiveBack then runs before the members are destroyed, since removing a framebuffer
    // that is still on the CRTC would turn the output off.
    WaitForFlip();
    if (fOnScreen)
        GiveBack();
}

PixelBuffer KmsFramebuffer::Buffer()
{
    const int32 width = fScanouts[0]->width;
    return { reinterpret_cast<uint8*>(fPixels.data()), width * 4, width, fScanouts[0]->height };
}

void KmsFramebuffer::Show()
{
    fShowing = true;
}

void KmsFramebuffer::Hide()
{
    fShowing = false;
    WaitForFlip();
    if (fOnScreen)
        GiveBack();
}

bool KmsFramebuffer::Present(const std::vector<PixelRect>& rects, std::string* error)
{
    // Both buffers note the damage, even while hidden. If A is copied into buffer 1 and flipped,
    // the next present of B goes to buffer 0, which by then lacks both A and B.
    for (const PixelRect& r : rects) {
        for (auto& scanout : fScanouts)
            scanout->stale.Include(cairo_rectangle_int_t { r.x, r.y, r.width, r.height });
    }
    if (!fShowing)
        return true;
    // Until the flip is done, the screen still reads the buffer about to be drawn into. The wait
    // may also clear fCanFlip, so it comes before the tests of it below.
    WaitForFlip();
    if (!fOnScreen) {
        // After a hide with nothing to restore, fFront may still be on the CRTC in black, so the
        // other buffer is filled while flips work.
        const int first = fCanFlip ? 1 - fFront : fFront;
        CopyStale(*fScanouts[first]);
        return TakeScreen(first, error);
    }
    if (fCanFlip) {
        const int back = 1 - fFront;
        CopyStale(*fScanouts[back]);
        Flip(back);
        // If the flip was refused, fFront is unchanged and its stale set still holds this damage,
        // so the code below can draw it there.
        if (fCanFlip)
            return true;
    }
    // Into the buffer on screen, then a word to drivers that copy it on.
    KmsScanout& front = *fScanouts[fFront];
    // Clipped and listed before CopyStale empties the set. Clipping also keeps every corner from 0
    // to the mode's size, which fits the uint16 fields of a clip.
    front.stale.IntersectWith(cairo_rectangle_int_t { 0, 0, front.width, front.height });
    const std::vector<cairo_rectangle_int_t> changed = front.stale.Rects();
    CopyStale(front);
    if (fDirtyUnsupported || changed.empty())
        return true;
    std::vector<drmModeClip> clips;
    clips.reserve(changed.size());
    for (const cairo_rectangle_int_t& r : changed)
        clips.push_back(
            { uint16(r.x), uint16(r.y), uint16(r.x + r.width), uint16(r.y + r.height) });
    // Only an answer that the call is not supported ends the reports; after other errors the next
    // present tries again. The pixels are in the buffer either way.
    if (drmModeDirtyFB(fFd, front.framebuffer, clips.data(), uint32(clips.size())) != 0
        && (errno == ENOSYS || errno == EOPNOTSUPP))
        fDirtyUnsupported = true;
    return true;
}

void KmsFramebuffer::CopyStale(KmsScanout& scanout)
{
    // A rectangle at x -10 and 30 wide becomes x 0 and 20 wide, so the copy stays inside both
    // memories.
    scanout.stale.IntersectWith(cairo_rectangle_int_t { 0, 0, scanout.width, scanout.height });
    const uint8* from = reinterpret_cast<const uint8*>(fPixels.data());
    const size_t fromStride = size_t(scanout.width) * 4;
    for (const cairo_rectangle_int_t& r : scanout.stale.Rects()) {
        for (int32 y = r.y; y < r.y + r.height; ++y) {
            // Copied row by row because the strides can differ: the window's rows are packed at
            // width * 4 bytes, while the buffer's follow the driver's pitch.
            std::memcpy(scanout.pixels + size_t(y) * size_t(scanout.stride) + size_t(r.x) * 4,
                from + size_t(y) * fromStride + size_t(r.x) * 4, size_t(r.width) * 4);
        }
    }
    scanout.stale.MakeEmpty();
}

bool KmsFramebuffer::TakeScreen(int scanout, std::string* error)
{
    // Master may have been dropped at the last hide, or by SDL; where this
    // process is master already, asking again changes nothing.
    drmSetMaster(fFd);
    uint32 connector = fScreen->connector;
    if (drmModeSetCrtc(fFd, fScreen->crtc, fScanouts[scanout]->framebuffer, 0, 0, &connector, 1,
            &fScreen->mode)
        != 0) {
        // Saved at once, as building the message may change errno.
        const int why = errno;
        *error = "cannot show the window on " + fDevice + ": " + Reason(why)
            + (why == EACCES || why == EPERM
                    ? " (another program holds the screen: stop the desktop or display server)"
                    : "");
        return false;
    }
    // Set only on success, so after a failure the next present would try to take the screen again.
    fFront = scanout;
    fOnScreen = true;
    return true;
}

namespace {

void OnFlipped(int, unsigned int, unsigned int, unsigned int, void* pending)
{
    *static_cast<bool*>(pending) = false;
}

}  // namespace

void KmsFramebuffer::Flip(int scanout)
{
    if (drmModePageFlip(fFd, fScreen->crtc, fScanouts[scanout]->framebuffer,
            DRM_MODE_PAGE_FLIP_EVENT, &fFlipPending)
        != 0) {
        // A driver that cannot flip: from now on the shown buffer is drawn into.
        fCanFlip = false;
        return;
    }
    // The event waits in the descriptor until WaitForFlip reads it, so setting the flag after the
    // call cannot miss it. fFront names the new buffer already, though the old one may be on
    // screen until then.
    fFlipPending = true;
    fFront = scanout;
}

void KmsFramebuffer::WaitForFlip()
{
    // A frame at the slowest rate a screen runs at, with room to spare; a
    // driver that never says it flipped is not asked to flip again.
    constexpr int kFlipMilliseconds = 100;
    drmEventContext context {};
    context.version = 2;
    context.page_flip_handler = OnFlipped;
    // One round may handle events other than the flip's, so the flag decides, not the return of
    // drmHandleEvent.
    while (fFlipPending) {
        pollfd descriptor { fFd, POLLIN, 0 };
        const int ready = poll(&descriptor, 1, kFlipMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || drmHandleEvent(fFd, &context) != 0) {
            // Cleared by hand to end the loop, with flips off for the rest of this object's life.
            fFlipPending = false;
            fCanFlip = false;
        }
    }
}

void KmsFramebuffer::GiveBack()
{
    uint32 connector = fScreen->connector;
    if (fScreen->before) {
        drmModeCrtc& before = *fScreen->before;
        drmModeSetCrtc(fFd, fScreen->crtc, before.buffer_id, before.x, before.y, &connector, 1,
            before.mode_valid ? &before.mode : &fScreen->mode);
    } else {
        // Nothing was shown before: black, until another program takes the screen.
        KmsScanout& front = *fScanouts[fFront];
        std::memset(front.pixels, 0, front.size);
        // The black wiped out the window's picture in this buffer, so all of it has to be copied
        // again before its next use.
        front.stale.Include(cairo_rectangle_int_t { 0, 0, front.width, front.height });
        // No clips means the whole framebuffer.
        drmModeDirtyFB(fFd, front.framebuffer, nullptr, 0);
    }
    fOnScreen = false;
    // Last, because setting the CRTC above needs master.
    drmDropMaster(fFd);
}

}  // namespace kit::display
