// Helpers for the interface kit's tests: environment settings that are put
// back afterwards, a headless screen, windows started and stopped around a
// test, and a view whose drawing and hooks a test supplies. Used from the
// test's thread; the views' hooks run on the window thread.
#pragma once

#include <ScreenCapture.h>
#include <TestSupport.h>
#include <View.h>
#include <Window.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace interfacetest {

using testsupport::ScopedEnv;

// The colours the tests draw and look for; kBlue is the front end's
// background, the rest are far from it and from each other.
constexpr rgb_color kBlue = make_color(60, 100, 130);
constexpr rgb_color kRed = make_color(255, 0, 0);
constexpr rgb_color kGreen = make_color(0, 255, 0);
constexpr rgb_color kWhite = make_color(255, 255, 255);
constexpr rgb_color kBlack = make_color(0, 0, 0);
constexpr rgb_color kYellow = make_color(255, 255, 0);

// The headless backend with a screen of the given size.
class HeadlessScreen {
public:
    HeadlessScreen(int width = 320, int height = 240);

private:
    ScopedEnv fDisplay;
    ScopedEnv fScreen;
    std::string fSize;
};

// A view whose Draw, Pulse, WindowActivated and MessageReceived call the
// test's functions.
class ProbeView : public BView {
public:
    ProbeView(BRect frame, rgb_color viewColor, uint32 flags = B_WILL_DRAW);

    std::function<void(ProbeView*, BRect)> onDraw;
    std::function<void(ProbeView*)> onPulse;
    std::function<void(ProbeView*, bool)> onActivated;
    std::function<void(ProbeView*, BMessage*)> onMessage;
    std::atomic<int> draws { 0 };
    std::atomic<int> pulses { 0 };

    void Draw(BRect updateRect) override;
    void Pulse() override;
    void WindowActivated(bool active) override;
    void MessageReceived(BMessage* message) override;
};

// Quits a window before deleting it: a running window calls its hooks until
// its loop has ended.
struct QuitAndDelete {
    void operator()(BWindow* window) const;
};
using WindowPtr = std::unique_ptr<BWindow, QuitAndDelete>;

WindowPtr MakeWindow(BRect frame);

// Reads the screen (or the window's buffer) after everything posted so far;
// fails the test when it cannot.
kit::CapturedImage Screen(BWindow* window);
kit::CapturedImage WindowPixels(BWindow* window);

// Runs work on the window thread and waits for it.
void OnWindowThread(BWindow* window, const std::function<void()>& work);

std::string ColorText(rgb_color color);

}  // namespace interfacetest

// Printed by gtest when a colour comparison fails.
void PrintTo(const rgb_color& color, std::ostream* out);
