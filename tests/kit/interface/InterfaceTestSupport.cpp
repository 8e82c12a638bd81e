/*
 * Lets a test drive a live window from its own thread and look at the result. ProbeView hands the
 * hooks that the window calls to functions the test supplied, and the capture helpers read pixels
 * back. OnWindowThread crosses between the threads: it adds a temporary WorkView, posts it a
 * message and sleeps on a condition variable until the work has run there.
 */
#include "InterfaceTestSupport.h"

#include <Message.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace interfacetest {

namespace {

constexpr uint32 kRunWork = FourCC("tRUN");

// Carries work to the window thread through an ordinary message.
class WorkView : public BView {
public:
    // With right and bottom one less than left and top, the inclusive frame is empty, so the
    // carrier covers no pixel of the window under test.
    WorkView() : BView(BRect(0, 0, -1, -1), "work", B_FOLLOW_NONE, 0) {}
    std::function<void()> work;
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;

    void MessageReceived(BMessage* message) override
    {
        if (message->what != kRunWork)
            return BView::MessageReceived(message);
        work();
        // Setting the flag under the lock means the waiter either sees it or is already asleep
        // when the notification comes, so no wake-up is lost.
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        done.notify_all();
    }
};

}  // namespace

HeadlessScreen::HeadlessScreen(int width, int height)
    : fDisplay("QUORVANT_DISPLAY", "headless"),
      fScreen("QUORVANT_SCREEN", (std::to_string(width) + "x" + std::to_string(height)).c_str())
{
}

ProbeView::ProbeView(BRect frame, rgb_color viewColor, uint32 flags)
    : BView(frame, "probe", B_FOLLOW_NONE, flags)
{
    SetViewColor(viewColor);
    SetLowColor(viewColor);
}

void ProbeView::Draw(BRect updateRect)
{
    ++draws;
    if (onDraw)
        onDraw(this, updateRect);
}

void ProbeView::Pulse()
{
    ++pulses;
    if (onPulse)
        onPulse(this);
}

void ProbeView::WindowActivated(bool active)
{
    if (onActivated)
        onActivated(this, active);
}

void ProbeView::MessageReceived(BMessage* message)
{
    // A supplied onMessage replaces the default handling; the base class then sees none of the
    // messages.
    if (onMessage)
        onMessage(this, message);
    else
        BView::MessageReceived(message);
}

void QuitAndDelete::operator()(BWindow* window) const
{
    window->Quit();
    delete window;
}

WindowPtr MakeWindow(BRect frame)
{
    return WindowPtr(new BWindow(frame, "test", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
        B_ASYNCHRONOUS_CONTROLS));
}

kit::CapturedImage Screen(BWindow* window)
{
    kit::CapturedImage image;
    EXPECT_EQ(kit::CaptureScreen(window, &image), B_OK);
    return image;
}

kit::CapturedImage WindowPixels(BWindow* window)
{
    kit::CapturedImage image;
    EXPECT_EQ(kit::CaptureWindow(window, &image), B_OK);
    return image;
}

void OnWindowThread(BWindow* window, const std::function<void()>& work)
{
    auto* carrier = new WorkView;
    carrier->work = work;
    window->Lock();
    window->AddChild(carrier);
    window->Unlock();
    BMessage message(kRunWork);
    ASSERT_EQ(window->PostMessage(&message, carrier), B_OK);
    {
        std::unique_lock<std::mutex> lock(carrier->lock);
        // The predicate is tested before sleeping, so work that finished early is not missed.
        ASSERT_TRUE(carrier->done.wait_for(lock, std::chrono::seconds(10), [&] {
            return carrier->finished;
        })) << "the window thread did not run the work";
    }
    // A looper keeps its lock while dispatching, so gaining it here means the carrier's
    // MessageReceived has returned and the view can go.
    window->Lock();
    window->RemoveChild(carrier);
    window->Unlock();
    delete carrier;
}

std::string ColorText(rgb_color color)
{
    return "(" + std::to_string(color.red) + ", " + std::to_string(color.green) + ", "
        + std::to_string(color.blue) + ")";
}

}  // namespace interfacetest

// Printed by gtest when a colour comparison fails.
void PrintTo(const rgb_color& color, std::ostream* out)
{
    *out << interfacetest::ColorText(color);
}
