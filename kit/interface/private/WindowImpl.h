// The data behind a BWindow and the work of its thread: its view of the
// display backend's pixel buffer,
// the region waiting for an update, the display backend, pulses and the
// tasks other threads hand over. Everything here runs on the window thread,
// except what is marked atomic or guarded by taskLock.
#pragma once

#include <Window.h>

#include "DisplayBackend.h"
#include "DisplaySettings.h"
#include "PixelRects.h"
#include "ViewPainter.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The kit's message that runs one handed-over task on the window thread. It
// carries only the task's number, so a stray copy from elsewhere does
// nothing.
constexpr uint32 kWindowTaskMessage = FourCC("_WTK");

struct BWindow::Impl {
    Impl(BWindow* owner, BRect windowFrame, const char* windowTitle);
    ~Impl();

    BWindow* window;
    BRect frame;
    std::string title;
    kit::display::DisplaySettings settings;
    // The backend's buffer as cairo draws into it, and its painter: only
    // while the display exists.
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<kit::ViewPainter> painter;
    cairo_rectangle_int_t area { 0, 0, 1, 1 };  // the window's pixels, in its own coordinates
    BView* top;                                 // root of the view tree, as large as the window
    std::unique_ptr<kit::display::DisplayBackend> backend;
    kit::PixelRegion dirty;

    std::atomic<bool> hidden { true };
    std::atomic<bool> active { false };
    std::atomic<bool> running { false };
    std::atomic<bool> showWhenStarted { false };
    std::atomic<bigtime_t> pulseRate { 500000 };
    bigtime_t nextPulse = B_INFINITE_TIMEOUT;
    bigtime_t nextPump = B_INFINITE_TIMEOUT;

    std::mutex taskLock;
    std::map<int64, std::function<void()>> tasks;
    int64 nextTask = 1;

    // Runs task on the window thread: now when called there (or before the
    // thread runs), else after the messages already queued.
    status_t RunOnWindowThread(std::function<void()> task);
    void RunTask(BMessage* message);
    bool OnWindowThread() const;

    void Invalidate(const cairo_rectangle_int_t& pixels);
    void InvalidateAll();
    // Draws what waits for an update and presents it with everything drawn
    // outside updates: one present per event.
    void Flush();

    void StartDisplay();
    void StopDisplay();
    void DoShow();
    void DoHide();
    void SetActive(bool isActive);
    void PulseViews(BView* view);
    void SchedulePulse(bigtime_t now);
    void PumpDisplay();

private:
    void AttachBuffer();
    void DetachBuffer();
    void DrawTree(BView* view, const kit::PixelRegion& update);
    void Present(const kit::PixelRegion& region);
};

namespace kit {

// The kit's own way in to a window's data (painter, the tests' pixel
// read-back); what it reaches belongs to the window thread.
class WindowAccess {
public:
    using Data = BWindow::Impl;
    static Data& Of(BWindow* window) { return *window->fImpl; }
};

}  // namespace kit
