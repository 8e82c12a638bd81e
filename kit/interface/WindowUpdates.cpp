// The window thread's work: updates drawn parent first into the window's
// pixel buffer, pulses, showing, hiding, activation and tasks handed over
// from other threads. The display backend's side is in WindowDisplay.cpp.
#include <Window.h>

#include <Font.h>
#include <Message.h>

#include "WindowImpl.h"

#include <cstdio>
#include <unistd.h>

using kit::PixelRegion;
using kit::ViewPainter;

BWindow::Impl::Impl(BWindow* owner, BRect windowFrame, const char* windowTitle)
    : window(owner),
      frame(windowFrame),
      title(windowTitle != nullptr ? windowTitle : ""),
      settings(kit::display::SettingsOrExit())
{
    // Bad settings, no display and no font end start-up here, before any
    // view exists, with one line on stderr.
    kit::display::ScreenSizeOrExit();
    if (settings.kind == kit::display::BackendKind::kHeadless)
        kit::display::CatchSnapshotSignal();
    if (init_fonts() != B_OK) {
        std::fflush(nullptr);  // init_fonts has said why
        _exit(1);
    }
    const cairo_rectangle_int_t size = kit::PixelsOf(BRect(0, 0, frame.Width(), frame.Height()));
    area = { 0, 0, std::max(size.width, 1), std::max(size.height, 1) };
    top = new BView(BRect(0, 0, float(area.width - 1), float(area.height - 1)), "top view",
        B_FOLLOW_ALL, 0);
    ViewPainter::StateOf(top).isTopView = true;
    ViewPainter::StateOf(top).window = window;
}

BWindow::Impl::~Impl()
{
    ViewPainter::StateOf(top).window = nullptr;
    delete top;
    DetachBuffer();
}

bool BWindow::Impl::OnWindowThread() const
{
    return window->IsRunningOnLooperThread();
}

status_t BWindow::Impl::RunOnWindowThread(std::function<void()> task)
{
    // Before Run and after the loop ended no other thread uses the window.
    if (OnWindowThread() || !running.load()) {
        task();
        return B_OK;
    }
    int64 id;
    {
        std::lock_guard<std::mutex> guard(taskLock);
        id = nextTask++;
        tasks.emplace(id, std::move(task));
    }
    BMessage message(kWindowTaskMessage);
    message.AddInt64("task", id);
    const status_t status = window->PostMessage(&message);
    if (status != B_OK) {
        std::lock_guard<std::mutex> guard(taskLock);
        tasks.erase(id);
    }
    return status;
}

void BWindow::Impl::RunTask(BMessage* message)
{
    int64 id = 0;
    if (message->FindInt64("task", &id) != B_OK)
        return;
    std::function<void()> task;
    {
        std::lock_guard<std::mutex> guard(taskLock);
        auto found = tasks.find(id);
        if (found == tasks.end())
            return;
        task = std::move(found->second);
        tasks.erase(found);
    }
    task();
}

void BWindow::Impl::Invalidate(const cairo_rectangle_int_t& pixels)
{
    PixelRegion region(pixels);
    region.IntersectWith(area);
    dirty.Include(region);
}

void BWindow::Impl::InvalidateAll()
{
    dirty = PixelRegion(area);
}

void BWindow::Impl::Flush()
{
    if (painter == nullptr)
        return;
    PixelRegion changed = painter->TakeDamage();
    if (!hidden.load() && !dirty.IsEmpty()) {
        const PixelRegion update = std::move(dirty);
        dirty.MakeEmpty();
        DrawTree(top, update);
        changed.Include(update);
        // Drawing by one view inside another's update is outside its own.
        changed.Include(painter->TakeDamage());
    }
    if (!hidden.load() && backend != nullptr && !changed.IsEmpty())
        Present(changed);
}

void BWindow::Impl::DrawTree(BView* view, const PixelRegion& update)
{
    PixelRegion own = ViewPainter::OwnRegion(view);
    own.IntersectWith(update);
    if (!own.IsEmpty()) {
        const BView::State& state = ViewPainter::StateOf(view);
        if (state.flags & B_WILL_DRAW) {
            // The view colour goes under the view's drawing as it comes,
            // not first everywhere: rows that fill their own background
            // would otherwise fill every pixel twice.
            const BPoint offset = ViewPainter::Offset(view);
            const BRect updateRect = kit::RectOf(own.Extents()).OffsetBy(-offset.x, -offset.y);
            painter->BeginUpdate(view, own, state.viewColor);
            view->Draw(updateRect);
            painter->EndUpdate();
        } else {
            painter->FillRegion(own, state.viewColor);
        }
    }
    // Children are looked up afresh each time: Draw may have changed the tree.
    for (int32 i = 0; BView* child = view->ChildAt(i); ++i)
        DrawTree(child, update);
}

void BWindow::Impl::DoShow()
{
    if (backend == nullptr) {
        showWhenStarted.store(true);
        return;
    }
    if (!hidden.load())
        return;
    hidden.store(false);
    backend->Show();
    InvalidateAll();
    Flush();
    SetActive(true);
}

void BWindow::Impl::DoHide()
{
    showWhenStarted.store(false);
    if (backend == nullptr || hidden.load())
        return;
    hidden.store(true);
    backend->Hide();
    SetActive(false);
}

void BWindow::Impl::SetActive(bool isActive)
{
    if (active.load() == isActive)
        return;
    active.store(isActive);
    window->WindowActivated(isActive);
    std::function<void(BView*)> activate = [&](BView* view) {
        view->WindowActivated(isActive);
        for (int32 i = 0; BView* child = view->ChildAt(i); ++i)
            activate(child);
    };
    activate(top);
}

void BWindow::Impl::PulseViews(BView* view)
{
    if (ViewPainter::StateOf(view).flags & B_PULSE_NEEDED)
        view->Pulse();
    for (int32 i = 0; BView* child = view->ChildAt(i); ++i)
        PulseViews(child);
}

void BWindow::Impl::SchedulePulse(bigtime_t now)
{
    const bigtime_t rate = pulseRate.load();
    if (rate <= 0) {
        nextPulse = B_INFINITE_TIMEOUT;
        return;
    }
    if (nextPulse == B_INFINITE_TIMEOUT || nextPulse > now + rate) {
        nextPulse = now + rate;
        return;
    }
    if (nextPulse > now)
        return;
    // Pulses that fell behind are dropped, not queued: on to the first
    // period still ahead.
    nextPulse += ((now - nextPulse) / rate + 1) * rate;
}
