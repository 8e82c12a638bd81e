// BWindow: the public calls and the looper hooks. The update, present,
// pulse and activation work is in WindowUpdates.cpp.
#include <Window.h>

#include <Message.h>
#include <View.h>

#include "WindowImpl.h"

#include <algorithm>

BWindow::BWindow(BRect frame, const char* title, window_look, window_feel, uint32, uint32)
    : BLooper(title), fImpl(std::make_unique<Impl>(this, frame, title))
{
    // Borderless, one workspace, no user moves or resizes: look, feel,
    // flags and workspace change nothing on a full-screen display.
}

BWindow::~BWindow()
{
    if (fImpl->running.load() && !IsRunningOnLooperThread())
        BLooper::Quit();
    BView* top = fImpl->top;
    while (BView* child = top->ChildAt(0)) {
        top->RemoveChild(child);
        delete child;
    }
}

thread_id BWindow::Run()
{
    fImpl->running.store(true);
    const thread_id thread = BLooper::Run();
    if (thread < 0)
        fImpl->running.store(false);
    return thread;
}

void BWindow::Quit()
{
    BLooper::Quit();
}

void BWindow::Show()
{
    fImpl->RunOnWindowThread([impl = fImpl.get()] { impl->DoShow(); });
}

void BWindow::Hide()
{
    fImpl->RunOnWindowThread([impl = fImpl.get()] { impl->DoHide(); });
}

bool BWindow::IsHidden() const
{
    return fImpl->hidden.load();
}

bool BWindow::IsActive() const
{
    return fImpl->active.load();
}

void BWindow::AddChild(BView* child, BView* before)
{
    fImpl->top->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
    return fImpl->top->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
    return fImpl->top->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
    return fImpl->top->ChildAt(index);
}

void BWindow::SetPulseRate(bigtime_t rate)
{
    fImpl->pulseRate.store(std::max<bigtime_t>(rate, 0));
    fImpl->RunOnWindowThread([impl = fImpl.get()] {
        impl->nextPulse = B_INFINITE_TIMEOUT;
        if (impl->OnWindowThread())
            impl->SchedulePulse(system_time());
    });
}

bigtime_t BWindow::PulseRate() const
{
    return fImpl->pulseRate.load();
}

void BWindow::UpdateIfNeeded()
{
    fImpl->RunOnWindowThread([impl = fImpl.get()] { impl->Flush(); });
}

BRect BWindow::Frame() const
{
    return fImpl->frame;
}

BRect BWindow::Bounds() const
{
    return fImpl->top->Bounds();
}

const char* BWindow::Title() const
{
    return fImpl->title.c_str();
}

void BWindow::WindowActivated(bool)
{
}

void BWindow::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message != nullptr && message->what == kWindowTaskMessage)
        fImpl->RunTask(message);
    else if (message != nullptr && message->what == B_PULSE)
        fImpl->PulseViews(fImpl->top);
    else
        BLooper::DispatchMessage(message, handler);
    // Display events that arrived while the message ran are read now, and
    // everything the message changed reaches the screen in one present.
    fImpl->PumpDisplay();
    fImpl->Flush();
}

bigtime_t BWindow::NextDeadline() const
{
    return std::min(fImpl->nextPulse, fImpl->nextPump);
}

void BWindow::TimerExpired(bigtime_t now)
{
    if (now >= fImpl->nextPulse) {
        fImpl->PulseViews(fImpl->top);
        // After the hooks: time a slow pulse took is not owed to the next ones.
        fImpl->SchedulePulse(system_time());
        fImpl->PumpDisplay();
    }
    if (now >= fImpl->nextPump)
        fImpl->PumpDisplay();
    fImpl->Flush();
}

void BWindow::LoopStarting()
{
    fImpl->StartDisplay();
    fImpl->nextPulse = B_INFINITE_TIMEOUT;
    fImpl->SchedulePulse(system_time());
    if (fImpl->showWhenStarted.exchange(false))
        fImpl->DoShow();
    fImpl->Flush();
}

void BWindow::LoopEnded()
{
    fImpl->StopDisplay();
}
