// The sdl backend's window surface as the window's own buffer, on SDL's
// dummy video driver (no display server needed): the window draws straight
// into SDL's pixels, and when a size change gives SDL a new surface the
// window moves into it with its pixels, drawing only what is new.
#include "InterfaceTestSupport.h"

#include <Message.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <SDL.h>

using namespace interfacetest;
using namespace std::chrono_literals;

namespace {

constexpr uint32 kMark = FourCC("mark");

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

TEST(SdlBuffer, WindowDrawsIntoSdlsSurfaceAndKeepsItsPixelsThroughResizes)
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
    // A marker drawn outside Draw, as the menus draw theirs.
    view->onMessage = [](ProbeView* probe, BMessage*) {
        probe->SetHighColor(kGreen);
        probe->FillRect(BRect(50, 50, 59, 59));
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
        const auto* row = reinterpret_cast<const uint32*>(
            static_cast<const uint8*>(surface->pixels) + 15 * surface->pitch);
        same = (row[15] & 0x00ffffff) == 0xff0000 && (row[25] & 0x00ffffff) == 0x3c6482;
    });
    EXPECT_TRUE(same) << "the window's drawing is not in SDL's window surface";
    EXPECT_EQ(WindowPixels(window.get()).At(15, 15), kRed);

    BMessage mark(kMark);
    window->PostMessage(&mark, view);
    auto resize = [&](int width, int height) {
        OnWindowThread(window.get(), [&] { SDL_SetWindowSize(OnlySdlWindow(), width, height); });
        return testsupport::WaitUntil([&] { return WindowPixels(window.get()).width == width; },
            5s);
    };

    const int drawsBefore = view->draws.load();
    ASSERT_TRUE(resize(160, 120)) << "the window never took SDL's smaller surface";
    const kit::CapturedImage smaller = WindowPixels(window.get());
    EXPECT_EQ(smaller.height, 120);
    EXPECT_EQ(smaller.At(15, 15), kRed);
    EXPECT_EQ(smaller.At(55, 55), kGreen) << "the marker was lost with the old surface";
    EXPECT_EQ(smaller.At(100, 100), kBlue);
    EXPECT_EQ(view->draws.load(), drawsBefore) << "nothing was new, nothing needed drawing";

    ASSERT_TRUE(resize(400, 300)) << "the window never took SDL's larger surface";
    const kit::CapturedImage larger = WindowPixels(window.get());
    EXPECT_EQ(larger.At(55, 55), kGreen);
    EXPECT_EQ(larger.At(250, 150), kBlue) << "the new part was not drawn";
    EXPECT_EQ(larger.At(15, 15), kRed);
    EXPECT_GT(view->draws.load(), drawsBefore);
}
