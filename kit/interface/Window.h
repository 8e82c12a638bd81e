// A window: a looper with its own thread, a view tree, one pixel buffer and
// a display backend (see kit/display). The window starts hidden. After each
// message it draws the views marked for update and presents what changed.
// Pulses, activation, exposure and quit are the kit's own events: they are
// handled here and never reach MessageReceived.
//
// Show, Hide, SetPulseRate and UpdateIfNeeded may be called from any thread
// (from another one they are carried out on the window thread).
#pragma once

#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>

#include <memory>

class BView;
namespace kit {
class WindowAccess;
}  // namespace kit

class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
        uint32 workspace = B_CURRENT_WORKSPACE);
    // Deletes its views. Quit a running window first when a subclass
    // overrides its hooks: until the loop ends they may still be called.
    ~BWindow() override;

    thread_id Run() override;  // starts the window thread; the window stays hidden
    void Quit() override;

    void Show();  // visible and active: WindowActivated(true) after the first update is drawn
    void Hide();  // hidden and inactive: WindowActivated(false)
    bool IsHidden() const;
    bool IsActive() const;

    void AddChild(BView* child, BView* before = nullptr);
    bool RemoveChild(BView* child);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;

    // Every rate microseconds, Pulse reaches each view flagged
    // B_PULSE_NEEDED, shown or hidden. 0 stops pulsing.
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const;

    // Draws pending updates now and presents them.
    void UpdateIfNeeded();

    BRect Frame() const;
    BRect Bounds() const;
    const char* Title() const;

    virtual void WindowActivated(bool active);
    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;

protected:
    bigtime_t NextDeadline() const override;
    void TimerExpired(bigtime_t now) override;
    void LoopStarting() override;
    void LoopEnded() override;

private:
    friend class BView;
    friend class kit::WindowAccess;
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};
