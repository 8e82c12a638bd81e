// The window's side of its display backend, on the window thread: drawing
// straight into the backend's buffer (re-attached when the backend replaces
// it), presenting what changed, and the backend's events.
#include <Window.h>

#include <Message.h>

#include "WindowImpl.h"

#include <algorithm>
#include <poll.h>

using kit::PixelRegion;
using kit::ViewPainter;

namespace {

// With a display descriptor to wake on, pumping on a timer only catches
// events another call already read off the connection.
constexpr bigtime_t kPumpIntervalWithFd = 250000;

}  // namespace

void BWindow::Impl::Present(const PixelRegion& region)
{
    PixelRegion clipped = region;
    clipped.IntersectWith(area);
    std::vector<kit::display::PixelRect> rects;
    for (const cairo_rectangle_int_t& rect : clipped.Rects())
        rects.push_back({ rect.x, rect.y, rect.width, rect.height });
    if (rects.empty())
        return;
    cairo_surface_flush(surface);
    backend->Present(rects);
}

void BWindow::Impl::AttachBuffer()
{
    const kit::display::PixelBuffer buffer = backend->WindowBuffer();
    surface = cairo_image_surface_create_for_data(buffer.data, CAIRO_FORMAT_RGB24, buffer.width,
        buffer.height, buffer.stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        kit::display::ExitWithMessage("cannot draw into a window of " + std::to_string(buffer.width)
            + "x" + std::to_string(buffer.height) + " pixels");
    painter = std::make_unique<ViewPainter>(surface);
    area = { 0, 0, buffer.width, buffer.height };
}

void BWindow::Impl::DetachBuffer()
{
    painter.reset();
    if (surface != nullptr) {
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
}

void BWindow::Impl::StartDisplay()
{
    std::string error;
    const cairo_rectangle_int_t pixels = kit::PixelsOf(frame);
    backend = kit::display::MakeBackend(settings,
        { pixels.x, pixels.y, pixels.width, pixels.height }, title, &error);
    if (backend == nullptr)
        kit::display::ExitWithMessage(error);
    AttachBuffer();
    const int fd = backend->EventFd();
    if (fd >= 0) {
        window->WatchFd(fd, POLLIN, [this](short) {
            PumpDisplay();
            Flush();
        });
    }
    nextPump = system_time() + (fd >= 0 ? kPumpIntervalWithFd : backend->PumpInterval());
}

void BWindow::Impl::StopDisplay()
{
    if (backend == nullptr)
        return;
    if (backend->EventFd() >= 0)
        window->UnwatchFd(backend->EventFd());
    DetachBuffer();
    backend.reset();
    nextPump = B_INFINITE_TIMEOUT;
    nextPulse = B_INFINITE_TIMEOUT;
    hidden.store(true);
    active.store(false);
}

void BWindow::Impl::PumpDisplay()
{
    if (backend == nullptr)
        return;
    nextPump
        = system_time() + (backend->EventFd() >= 0 ? kPumpIntervalWithFd : backend->PumpInterval());
    const std::vector<kit::display::DisplayEvent> events = backend->PumpEvents();
    // A new buffer first, so drawing caused by the other events lands in it.
    const bool replaced
        = std::find(events.begin(), events.end(), kit::display::DisplayEvent::kBufferReplaced)
        != events.end();
    if (replaced) {
        const cairo_rectangle_int_t before = area;
        DetachBuffer();
        AttachBuffer();
        // It holds the old pixels, markers and all; only what is new needs drawing.
        PixelRegion fresh(area);
        fresh.Exclude(before);
        dirty.Include(fresh);
    }
    bool exposed = false;
    for (kit::display::DisplayEvent event : events) {
        switch (event) {
        case kit::display::DisplayEvent::kExposed:
            exposed = true;
            break;
        case kit::display::DisplayEvent::kBufferReplaced:
            break;
        case kit::display::DisplayEvent::kFocusGained:
            if (!hidden.load())
                SetActive(true);
            break;
        case kit::display::DisplayEvent::kFocusLost:
            SetActive(false);
            break;
        }
    }
    // The keyboard speaks to the window only while it is shown and has it.
    for (const std::string& bytes : backend->TakeKeyPresses()) {
        if (hidden.load() || !active.load())
            continue;
        BMessage key(B_KEY_DOWN);
        key.AddString("bytes", bytes);
        key.AddInt64("when", system_time());
        window->PostMessage(&key);
    }
    // The buffer keeps every pixel, drawn in an update or not, so an exposed
    // window is shown again as it was, markers and all.
    if ((exposed || replaced) && !hidden.load())
        Present(PixelRegion(area));
}
