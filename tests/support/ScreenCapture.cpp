/*
 * Copies a window's or the headless screen's pixels into a plain image that a test can query. Both
 * public calls go through one reader, which posts the copy to the window thread and waits for a
 * shared record to be filled in. The result moves from the window thread to that record, and from
 * there to the caller once the status is B_OK. Colours are then looked up in the copy, without
 * touching the window again.
 */
#include "ScreenCapture.h"

#include "WindowImpl.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kit {

namespace {

// Shared between the waiting thread and the window thread, which may answer
// after the waiter gave up.
struct Reading {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    status_t status = B_ERROR;
    CapturedImage image;
};

status_t CopyWindowPixels(WindowAccess::Data& impl, CapturedImage* image)
{
    if (impl.surface == nullptr)
        return B_NO_INIT;
    // Cairo may hold back drawing, so it must be flushed before the pixel memory is read directly.
    cairo_surface_flush(impl.surface);
    image->width = cairo_image_surface_get_width(impl.surface);
    image->height = cairo_image_surface_get_height(impl.surface);
    image->pixels.resize(size_t(image->width) * size_t(image->height));
    const uint8* data = cairo_image_surface_get_data(impl.surface);
    // The stride is in bytes and may exceed width * 4, so rows are located by it while the copy is
    // packed without padding.
    const int stride = cairo_image_surface_get_stride(impl.surface);
    for (int32 y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const uint32*>(data + y * stride);
        for (int32 x = 0; x < image->width; ++x)
            image->pixels[size_t(y) * size_t(image->width) + size_t(x)] = row[x] & 0x00ffffffu;
    }
    return B_OK;
}

status_t CopyScreenPixels(WindowAccess::Data& impl, CapturedImage* image)
{
    if (impl.backend == nullptr)
        return B_NO_INIT;
    display::ScreenPixels screen;
    if (!impl.backend->CopyScreen(&screen))
        return B_UNSUPPORTED;
    image->width = screen.width;
    image->height = screen.height;
    image->pixels = std::move(screen.pixels);
    return B_OK;
}

status_t Read(BWindow* window, CapturedImage* image, bigtime_t timeout, bool screen)
{
    if (window == nullptr || image == nullptr)
        return B_BAD_VALUE;
    WindowAccess::Data& impl = WindowAccess::Of(window);
    // The posted function holds its own reference, so a late answer after a timeout still has a
    // live record to write to, and the caller's image stays untouched.
    auto reading = std::make_shared<Reading>();
    const status_t posted = impl.RunOnWindowThread([&impl, reading, screen] {
        CapturedImage result;
        const status_t status
            = screen ? CopyScreenPixels(impl, &result) : CopyWindowPixels(impl, &result);
        // The copy is finished before the lock is taken, so the lock covers just the handover.
        std::lock_guard<std::mutex> guard(reading->lock);
        reading->status = status;
        reading->image = std::move(result);
        reading->finished = true;
        reading->done.notify_all();
    });
    if (posted != B_OK)
        return posted;
    std::unique_lock<std::mutex> lock(reading->lock);
    // The predicate also covers an answer that came before the wait began, as when the function
    // ran at once.
    if (!reading->done.wait_for(lock, std::chrono::microseconds(timeout),
            [&] { return reading->finished; }))
        return B_TIMED_OUT;
    if (reading->status == B_OK)
        *image = std::move(reading->image);
    return reading->status;
}

}  // namespace

rgb_color CapturedImage::At(int32 x, int32 y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return make_color(0, 0, 0);
    const uint32 pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
    return make_color(uint8(pixel >> 16), uint8(pixel >> 8), uint8(pixel));
}

int32 CapturedImage::Count(rgb_color color, int32 left, int32 top, int32 right, int32 bottom) const
{
    int32 count = 0;
    // The rectangle is clamped to the image: left -5 and right 3 visit x 0 to 3. An inverted
    // rectangle counts 0.
    for (int32 y = std::max(top, 0); y <= std::min(bottom, height - 1); ++y) {
        // The colour is rebuilt without its alpha, so the caller's alpha plays no part in the
        // match.
        for (int32 x = std::max(left, 0); x <= std::min(right, width - 1); ++x)
            count += At(x, y) == make_color(color.red, color.green, color.blue) ? 1 : 0;
    }
    return count;
}

status_t CaptureScreen(BWindow* window, CapturedImage* image, bigtime_t timeout)
{
    return Read(window, image, timeout, true);
}

status_t CaptureWindow(BWindow* window, CapturedImage* image, bigtime_t timeout)
{
    return Read(window, image, timeout, false);
}

}  // namespace kit
