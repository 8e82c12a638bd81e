// The sdl backend's window surface as the window's own buffer, on SDL's
// dummy video driver (no display server needed): the window draws straight
// into SDL's pixels, and when a size change gives SDL a new surface the
// window lets go of the old one and draws everything into the new one.
#include "InterfaceTestSupport.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <SDL.h>

using namespace interfacetest;
using namespace std::chrono_literals;

namespace {

constexpr rgb_color kBlue = make_color(60, 100, 130);
constexpr rgb_color kRed = make_color(255, 0, 0);

// The one SDL window of this process; window thread only.
SDL_Window* OnlySdlWindow()
{
    for (Uint32 id = 1; id < 1000; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    }
    return nullptr;
}

}  // namespace

TEST(SdlBuffer, WindowDrawsIntoSdlsSurfaceAndIntoTheNewOneAfterAResize)
{
    testsupport::Watchdog watchdog(20s, "sdl window surface");
    ScopedEnv display("QUORVANT_DISPLAY", "sdl");
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    auto window = MakeWindow(BRect(0, 0, 299, 199));
    auto* view = new ProbeView(BRect(0, 0, 299, 199), kBlue);
    view->onDraw = [](ProbeView* probe, BRect) {
        probe->SetHighColor(kRed);
        probe->FillRect(BRect(10, 10, 19, 19));
    };
    window->AddChild(view);
    window->Run();
    window->Show();

    bool same = false;
    OnWindowThread(window.get(), [&] {
        SDL_Window* sdl = OnlySdlWindow();
        ASSERT_NE(sdl, nullptr);
        SDL_Surface* surface = SDL_GetWindowSurface(sdl);
        ASSERT_NE(surface, nullptr);
        // The window's pixels are SDL's own: what was drawn is already there.
        const auto* row = reinterpret_cast<const uint32*>(static_cast<const uint8*>(surface->pixels)
            + 15 * surface->pitch);
        same = (row[15] & 0x00ffffff) == 0xff0000 && (row[25] & 0x00ffffff) == 0x3c6482;
    });
    EXPECT_TRUE(same) << "the window's drawing is not in SDL's window surface";
    EXPECT_EQ(WindowPixels(window.get()).At(15, 15), kRed);

    const int drawsBefore = view->draws.load();
    OnWindowThread(window.get(), [&] { SDL_SetWindowSize(OnlySdlWindow(), 160, 120); });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return WindowPixels(window.get()).width == 160; }, 5s))
        << "the window never took SDL's new surface";
    const kit::CapturedImage resized = WindowPixels(window.get());
    EXPECT_EQ(resized.height, 120);
    EXPECT_EQ(resized.At(15, 15), kRed);
    EXPECT_EQ(resized.At(100, 100), kBlue);
    EXPECT_GT(view->draws.load(), drawsBefore) << "the new surface was not drawn";
}
