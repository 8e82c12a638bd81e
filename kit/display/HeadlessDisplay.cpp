// The headless backend: a screen that exists only in memory. It keeps the
// pixels presented to it and, on SIGUSR1, writes the whole screen as a PNG
// to $QUORVANT_SNAPSHOT (atomically: a temporary file, then a rename). The
// signal handler only writes a byte to each live backend's pipe; the PNG is
// written on the window thread when the window's loop sees the pipe.
#include "DisplayBackend.h"

#include "PixelRegion.h"

#include <cairo.h>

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
std::atomic<bool> sSnapshotPending{false};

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

class HeadlessDisplay : public DisplayBackend {
public:
    HeadlessDisplay(const DisplaySettings& settings, BRect frame, int readEnd, int writeEnd)
        : fScreen(cairo_image_surface_create(CAIRO_FORMAT_RGB24, settings.screenWidth, settings.screenHeight)),
          fWindow(PixelsOf(frame)),
          fSnapshotPath(settings.snapshotPath),
          fReadEnd(readEnd),
          fWriteEnd(writeEnd)
    {
        Blacken(fScreenRect());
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

    void Show() override { fShown = true; }

    void Hide() override
    {
        fShown = false;
        Blacken(fWindow);
    }

    void Present(const PixelBuffer& window, const std::vector<PixelRect>& rects) override
    {
        if (!fShown)
            return;
        cairo_surface_flush(fScreen);
        uint8* screen = cairo_image_surface_get_data(fScreen);
        const int screenStride = cairo_image_surface_get_stride(fScreen);
        const cairo_rectangle_int_t bounds = fScreenRect();
        for (const PixelRect& rect : rects) {
            // The part of the rectangle inside both the window's buffer and the screen.
            const int left = std::max({rect.x, 0, bounds.x - fWindow.x});
            const int top = std::max({rect.y, 0, bounds.y - fWindow.y});
            const int right = std::min({rect.x + rect.width, window.width, bounds.width - fWindow.x});
            const int bottom = std::min({rect.y + rect.height, window.height, bounds.height - fWindow.y});
            for (int y = top; y < bottom; ++y) {
                std::memcpy(screen + (fWindow.y + y) * screenStride + (fWindow.x + left) * 4,
                    window.data + y * window.stride + left * 4, size_t(std::max(0, right - left)) * 4);
            }
        }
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
        out->width = cairo_image_surface_get_width(fScreen);
        out->height = cairo_image_surface_get_height(fScreen);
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
    cairo_rectangle_int_t fScreenRect() const
    {
        return {0, 0, cairo_image_surface_get_width(fScreen), cairo_image_surface_get_height(fScreen)};
    }

    void Blacken(const cairo_rectangle_int_t& rect)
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
            std::fprintf(stderr, "%s: SIGUSR1 asks for a snapshot, but QUORVANT_SNAPSHOT is not set\n",
                program_invocation_short_name);
            return;
        }
        const std::string temporary = fSnapshotPath + ".tmp-" + std::to_string(getpid());
        const cairo_status_t status = cairo_surface_write_to_png(fScreen, temporary.c_str());
        if (status != CAIRO_STATUS_SUCCESS || rename(temporary.c_str(), fSnapshotPath.c_str()) != 0) {
            std::fprintf(stderr, "%s: cannot write the snapshot to %s: %s\n", program_invocation_short_name,
                fSnapshotPath.c_str(),
                status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : std::strerror(errno));
            unlink(temporary.c_str());
        }
    }

    cairo_surface_t* fScreen;
    cairo_rectangle_int_t fWindow;     // the window's pixels on the screen
    std::string fSnapshotPath;
    int fReadEnd;
    int fWriteEnd;
    std::atomic<int>* fSlot = nullptr;
    bool fShown = false;
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay(const DisplaySettings& settings, BRect frame, std::string* error)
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
