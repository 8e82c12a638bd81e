// The headless backend: a screen that exists only in memory. The window
// draws straight into it; on SIGUSR1 the whole screen is written as a PNG
// to $QUORVANT_SNAPSHOT (atomically, see SnapshotFile.h). The signal
// handler only writes a byte to each live backend's pipe; the PNG is
// written on the window thread when the window's loop sees the pipe.
#include "DisplayBackend.h"

#include "SnapshotFile.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace kit::display {

namespace {

// Write ends of the pipes of live headless backends, for the signal
// handler (which may use nothing else). -1 marks a free slot.
constexpr int kMaxBackends = 16;
std::atomic<int> sSnapshotPipes[kMaxBackends];
// Set by every signal before it looks for pipes, so a backend registered
// while (or after) the signal came still sees the request.
std::atomic<bool> sSnapshotPending { false };

void OnSnapshotSignal(int)
{
    const int savedErrno = errno;
    sSnapshotPending.store(true);
    for (auto& slot : sSnapshotPipes) {
        const int fd = slot.load();
        if (fd >= 0) {
            [[maybe_unused]] ssize_t ignored = write(fd, "s", 1);
        }
    }
    errno = savedErrno;
}

}  // namespace

void CatchSnapshotSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (auto& slot : sSnapshotPipes)
            slot.store(-1);
        struct sigaction action {};
        action.sa_handler = OnSnapshotSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &action, nullptr);
    });
}

namespace {

// The part of rect inside a width x height area.
PixelRect Clipped(const PixelRect& rect, int32 width, int32 height)
{
    const int32 left = std::max(rect.x, 0);
    const int32 top = std::max(rect.y, 0);
    const int32 right = std::min(rect.x + rect.width, width);
    const int32 bottom = std::min(rect.y + rect.height, height);
    return { left, top, std::max(0, right - left), std::max(0, bottom - top) };
}

class HeadlessDisplay : public DisplayBackend {
public:
    HeadlessDisplay(const DisplaySettings& settings, const PixelRect& frame, int readEnd,
        int writeEnd)
        // A new image surface is zeroed, which is black: its pages are only
        // touched once something is drawn.
        : fScreen(cairo_image_surface_create(CAIRO_FORMAT_RGB24, settings.screenWidth,
            settings.screenHeight)),
          fWindow(frame),
          fSnapshotPath(settings.snapshotPath),
          fReadEnd(readEnd),
          fWriteEnd(writeEnd)
    {
        if (!DrawsOnScreen())
            fOwnPixels.assign(size_t(std::max(frame.width, 1)) * size_t(std::max(frame.height, 1)),
                0);
        for (auto& slot : sSnapshotPipes) {
            int expected = -1;
            if (slot.compare_exchange_strong(expected, fWriteEnd)) {
                fSlot = &slot;
                break;
            }
        }
        if (sSnapshotPending.load()) {
            [[maybe_unused]] ssize_t ignored = write(fWriteEnd, "s", 1);
        }
    }

    ~HeadlessDisplay() override
    {
        if (fSlot != nullptr)
            fSlot->store(-1);
        close(fReadEnd);
        close(fWriteEnd);
        cairo_surface_destroy(fScreen);
    }

    PixelBuffer WindowBuffer() override
    {
        if (!DrawsOnScreen()) {
            const int32 width = std::max(fWindow.width, 1);
            return { reinterpret_cast<uint8*>(fOwnPixels.data()), width * 4, width,
                std::max(fWindow.height, 1) };
        }
        cairo_surface_flush(fScreen);
        const int32 stride = cairo_image_surface_get_stride(fScreen);
        uint8* origin = cairo_image_surface_get_data(fScreen) + fWindow.y * stride + fWindow.x * 4;
        return { origin, stride, fWindow.width, fWindow.height };
    }

    void Show() override { fShown = true; }

    void Hide() override
    {
        fShown = false;
        Blacken(Clipped(fWindow, ScreenWidth(), ScreenHeight()));
    }

    void Present(const std::vector<PixelRect>& rects) override
    {
        if (!fShown)
            return;
        if (!DrawsOnScreen())
            CopyToScreen(rects);
        cairo_surface_mark_dirty(fScreen);
    }

    int EventFd() const override { return fReadEnd; }

    std::vector<DisplayEvent> PumpEvents() override
    {
        char bytes[64];
        bool requested = false;
        while (read(fReadEnd, bytes, sizeof bytes) > 0)
            requested = true;
        if (requested) {
            sSnapshotPending.store(false);
            WriteSnapshot();
        }
        return {};
    }

    bool CopyScreen(ScreenPixels* out) const override
    {
        cairo_surface_flush(fScreen);
        out->width = ScreenWidth();
        out->height = ScreenHeight();
        out->pixels.resize(size_t(out->width) * size_t(out->height));
        const uint8* data = cairo_image_surface_get_data(fScreen);
        const int stride = cairo_image_surface_get_stride(fScreen);
        for (int y = 0; y < out->height; ++y) {
            const auto* row = reinterpret_cast<const uint32*>(data + y * stride);
            for (int x = 0; x < out->width; ++x)
                out->pixels[size_t(y) * size_t(out->width) + size_t(x)] = row[x] & 0x00ffffffu;
        }
        return true;
    }

private:
    int32 ScreenWidth() const { return cairo_image_surface_get_width(fScreen); }
    int32 ScreenHeight() const { return cairo_image_surface_get_height(fScreen); }

    // A window that lies wholly on the screen draws straight into it; one
    // reaching past an edge needs a buffer of its own.
    bool DrawsOnScreen() const
    {
        return cairo_surface_status(fScreen) == CAIRO_STATUS_SUCCESS && fWindow.width > 0
            && fWindow.height > 0 && fWindow.x >= 0 && fWindow.y >= 0
            && fWindow.x + fWindow.width <= ScreenWidth()
            && fWindow.y + fWindow.height <= ScreenHeight();
    }

    void CopyToScreen(const std::vector<PixelRect>& rects)
    {
        if (cairo_surface_status(fScreen) != CAIRO_STATUS_SUCCESS)
            return;
        cairo_surface_flush(fScreen);
        uint8* screen = cairo_image_surface_get_data(fScreen);
        const int screenStride = cairo_image_surface_get_stride(fScreen);
        const PixelBuffer window = WindowBuffer();
        // The window's pixels that fall on the screen, in window coordinates.
        const PixelRect onScreen { -fWindow.x, -fWindow.y, ScreenWidth(), ScreenHeight() };
        for (const PixelRect& rect : rects) {
            PixelRect part = Clipped(rect, window.width, window.height);
            part = Clipped({ part.x - onScreen.x, part.y - onScreen.y, part.width, part.height },
                onScreen.width, onScreen.height);
            for (int32 y = 0; y < part.height; ++y) {
                std::memcpy(screen + (part.y + y) * screenStride + part.x * 4,
                    window.data + (part.y + y + onScreen.y) * window.stride
                        + (part.x + onScreen.x) * 4,
                    size_t(part.width) * 4);
            }
        }
    }

    void Blacken(const PixelRect& rect)
    {
        cairo_t* cairo = cairo_create(fScreen);
        cairo_set_source_rgb(cairo, 0, 0, 0);
        cairo_rectangle(cairo, rect.x, rect.y, rect.width, rect.height);
        cairo_fill(cairo);
        cairo_destroy(cairo);
    }

    void WriteSnapshot()
    {
        if (fSnapshotPath.empty()) {
            std::fprintf(stderr,
                "%s: SIGUSR1 asks for a snapshot, but QUORVANT_SNAPSHOT is not set\n",
                program_invocation_short_name);
            return;
        }
        cairo_surface_flush(fScreen);
        std::string error;
        if (!WriteSnapshotFile(fScreen, fSnapshotPath, &error)) {
            std::fprintf(stderr, "%s: cannot write the snapshot to %s: %s\n",
                program_invocation_short_name, fSnapshotPath.c_str(), error.c_str());
        }
    }

    cairo_surface_t* fScreen;
    PixelRect fWindow;               // the window's pixels on the screen
    std::vector<uint32> fOwnPixels;  // only for a window reaching past the screen
    std::string fSnapshotPath;
    int fReadEnd;
    int fWriteEnd;
    std::atomic<int>* fSlot = nullptr;
    bool fShown = false;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay(const DisplaySettings& settings,
    const PixelRect& frame, std::string* error)
{
    CatchSnapshotSignal();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("cannot make the snapshot pipe: ") + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<HeadlessDisplay>(settings, frame, ends[0], ends[1]);
}

}  // namespace kit::display
