// How long one full-frame draw and present at 1920x1080 takes, and one
// pulse that redraws a 1920x187 title band, on the headless backend and on
// sdl under Xvfb (started here; skipped when it is not installed). Each
// figure is set against a plain memcpy of the same bytes measured in the
// same run.
//
//     interface_bench [iterations]
#include <Font.h>
#include <View.h>
#include <Window.h>

#include "WindowImpl.h"
#include "WindowThread.h"

#include <XServer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBandHeight = 187;
constexpr rgb_color kBackground = make_color(60, 100, 130);
// Accented Latin, a dash, Japanese and a music note make the text go beyond ASCII. It takes 72
// bytes in UTF-8, which matters where it is copied into a fixed buffer.
constexpr const char* kTitle = "Café Ñandú – 日本語 ♫ and a long title that scrolls to and fro";

// Comes from the monotonic clock, so only differences between two calls mean anything, and a
// change of the wall clock cannot bend a measurement.
double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Rows of text like the playlist's, so a full frame costs what a real one does.
class RowsView : public BView {
public:
    explicit RowsView(BRect frame) : BView(frame, "rows", B_FOLLOW_NONE, B_WILL_DRAW)
    {
        SetViewColor(kBackground);
        SetLowColor(kBackground);
        BFont font(be_bold_font);
        font.SetSize(58);
        SetFont(&font, B_FONT_ALL);
    }

    void Draw(BRect) override
    {
        SetHighColor(255, 255, 255);
        // The "%3d: " prefix adds 5 bytes to the title's 72, so 78 with the terminator. A title
        // too long for the buffer would be cut, possibly inside a UTF-8 character.
        char line[100];
        for (int row = 0; row < 12; ++row) {
            std::snprintf(line, sizeof line, "%3d: %s", row + 1, kTitle);
            DrawString(line, BPoint(2, 60.0f * float(row + 1)));
        }
    }
};

// The title band: erased and redrawn from the pulse, outside Draw.
class BandView : public BView {
public:
    explicit BandView(BRect frame)
        : BView(frame, "band", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED)
    {
        SetViewColor(kBackground);
        // Redraw() erases with the low colour, so it has to equal the view colour for the band to
        // keep its background.
        SetLowColor(kBackground);
        SetHighColor(255, 255, 255);
        BFont font(be_bold_font);
        font.SetSize(133);
        SetFont(&font, B_FONT_ALL);
    }

    void Redraw()
    {
        // Moves 4 pixels left per call: the first call draws at 6, later ones go down to -402, and
        // the next starts over at 10.
        fX = fX < -400 ? 10 : fX - 4;
        // Frame() is in the parent's coordinates. It covers the band's own area because Measure()
        // puts the band at 0,0.
        FillRect(Frame(), B_SOLID_LOW);
        DrawString(kTitle, BPoint(float(fX), 93));
    }

private:
    int fX = 10;
};

// Needs at least one iteration, since it divides by the count and indexes with count - 1. Both
// buffers are filled before the clock starts, which keeps first-touch page costs out of the
// figure.
double MemcpySeconds(size_t bytes, int iterations)
{
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes, 0);
    const double start = NowSeconds();
    for (int i = 0; i < iterations; ++i) {
        // Changing the source on each pass and checking the last change afterwards keeps the
        // compiler from dropping the copies. With 200 iterations, byte 199 must arrive as
        // char(199).
        from[size_t(i) % bytes] = char(i);
        std::memcpy(to.data(), from.data(), bytes);
    }
    const double elapsed = NowSeconds() - start;
    if (to[size_t(iterations - 1) % bytes] != char(iterations - 1))
        std::abort();
    return elapsed / iterations;
}

void Report(const char* backend, const char* what, double seconds, double reference)
{
    std::printf("%-10s %-34s %9.3f ms   memcpy %7.3f ms   ratio %6.1f\n", backend, what,
        seconds * 1e3, reference * 1e3, seconds / reference);
}

void Measure(const char* backend, int iterations, double fullCopy, double bandCopy)
{
    // BRect edges are inclusive, so a width of 1920 runs from 0 to 1919.
    auto window = std::make_unique<BWindow>(BRect(0, 0, kWidth - 1, kHeight - 1), "bench",
        B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    auto* top = new BView(window->Bounds(), "top", B_FOLLOW_NONE, B_WILL_DRAW);
    top->SetViewColor(kBackground);
    auto* band = new BandView(BRect(0, 0, kWidth - 1, kBandHeight - 1));
    top->AddChild(band);
    top->AddChild(new RowsView(BRect(160, kBandHeight, kWidth - 84, kHeight - 276)));
    window->AddChild(top);
    window->SetPulseRate(0);  // the bench drives the band itself
    window->Run();
    window->Show();

    double full = 0;
    double pulse = 0;
    // The lambda writes full and pulse by reference and both are read right after, so this call
    // must not return before the lambda is done.
    OnWindowThread(window.get(), [&] {
        for (int i = 0; i < 3; ++i) {  // warm the glyph caches
            top->Invalidate();
            window->UpdateIfNeeded();
        }
        double start = NowSeconds();
        for (int i = 0; i < iterations; ++i) {
            top->Invalidate();
            window->UpdateIfNeeded();
        }
        full = (NowSeconds() - start) / iterations;
        start = NowSeconds();
        for (int i = 0; i < iterations; ++i) {
            // Draws directly without invalidating anything, so the rows below are not redrawn; the
            // update call that follows belongs to the timed step.
            band->Redraw();
            window->UpdateIfNeeded();
        }
        pulse = (NowSeconds() - start) / iterations;
    });
    window->Quit();
    Report(backend, "full frame 1920x1080 draw+present", full, fullCopy);
    Report(backend, "pulse band 1920x187 draw+present", pulse, bandCopy);
    // Ten redraws a second as a share of one second: 2 ms each gives 0.002 * 10 * 100 = 2 %.
    std::printf("%-10s %-34s %9.2f %% of a core\n", backend, "band redraw at 10 Hz",
        pulse * 10 * 100);
}

}  // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, which keeps the divisions by the
    // count valid.
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // Four bytes per pixel: 8,294,400 for the full frame and 1,436,160 for the band.
    const double fullCopy = MemcpySeconds(size_t(kWidth) * kHeight * 4, iterations);
    const double bandCopy = MemcpySeconds(size_t(kWidth) * kBandHeight * 4, iterations);
    std::printf("interface bench: %d iterations each; ratio = figure / memcpy of the same pixels\n",
        iterations);

    setenv("QUORVANT_DISPLAY", "headless", 1);
    setenv("QUORVANT_SCREEN", "1920x1080", 1);
    Measure("headless", iterations, fullCopy, bandCopy);

    // Lives until main returns, so the display outlasts the sdl measurement.
    const testsupport::XServer server("1920x1080x24");
    if (server.Display().empty()) {
        std::printf("sdl        skipped: Xvfb could not be started (Debian package xvfb)\n");
        // A skipped backend still counts as success, as the headless figures are already printed.
        return 0;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("QUORVANT_DISPLAY", "sdl", 1);
    Measure("sdl/Xvfb", iterations, fullCopy, bandCopy);
    return 0;
}
