// The drawing of one top-level key's frame in the real front end's views at
// 1920x1080 on the headless display: after the main menu has handled a
// Down or an Up (marker moved, playlist rebuilt from a real player with a
// screenful of entries), the time of drawing what that invalidated and
// presenting it. The rebuild itself is messaging and is left out. The
// reference is a memcpy of as many pixels as the update covers, in the
// same run.
//
//     frontend_frame_bench [keys]
#include <MainMenu.h>

#include <Font.h>
#include <QuorvantProtocol.h>
#include <TestSupport.h>
#include <Window.h>

#include "WindowImpl.h"
#include "WindowThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kEntries = 40;  // more than the panel shows

double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CopySeconds(size_t bytes, int iterations)
{
    std::vector<char> from(bytes, 1), to(bytes, 0);
    std::vector<double> times;
    for (int i = 0; i < iterations; ++i) {
        from[size_t(i) % bytes] = char(i);
        const double start = NowSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        times.push_back(NowSeconds() - start);
    }
    if (to[size_t(iterations - 1) % bytes] != char(iterations - 1))
        std::abort();
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool PlayerReady(const std::string& runtime)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime, error)) {
        if (entry.path().filename().string().find("Wavrix") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const int keys = argc > 1 ? std::max(2, std::atoi(argv[1])) : 200;
    const testsupport::Watchdog watchdog(120s, "key frame bench");
    testsupport::TempDir work;
    testsupport::ScopedRuntimeDir runtime;
    std::string playlist;
    for (int i = 1; i <= kEntries; ++i)
        playlist += "Artist " + std::to_string(i) + " - A song title of ordinary length no. "
            + std::to_string(i) + "\n";
    testsupport::WriteFile(work.File("playlist"), playlist);
    testsupport::SpawnOptions options;
    options.stdoutPath = options.stderrPath = work.File("player.log");
    testsupport::ChildProcess player({ testsupport::BinaryPath("quorvant-player"), "--playlist",
                                         work.File("playlist"), "--advance-every", "0" },
        options);
    if (!testsupport::WaitUntil([&] { return PlayerReady(runtime.Path()); }, 10s)) {
        std::fprintf(stderr, "frontend_frame_bench: the player did not start\n");
        return 1;
    }

    setenv("QUORVANT_DISPLAY", "headless", 1);
    setenv("QUORVANT_SCREEN", "1920x1080", 1);
    const BRect frame(0, 0, kWidth - 1, kHeight - 1);
    auto* window
        = new BWindow(frame, "frame bench", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    auto* menu = new TMainMenu(frame);
    window->AddChild(menu);
    window->SetPulseRate(0);  // no size watch in between
    window->Run();
    window->Show();

    std::vector<double> frames;
    double pixels = 0;
    OnWindowThread(window, [&] {
        kit::WindowAccess::Data& impl = kit::WindowAccess::Of(window);
        for (int i = 0; i < keys + 4; ++i) {
            menu->Process(i % 2 == 0 ? quorvant::kKeyDown : quorvant::kKeyUp);
            const cairo_rectangle_int_t dirty = impl.dirty.Extents();
            const double start = NowSeconds();
            window->UpdateIfNeeded();
            if (i >= 4) {  // past the glyph caches' warm-up
                frames.push_back(NowSeconds() - start);
                pixels += double(dirty.width) * double(dirty.height);
            }
        }
    });
    window->Quit();
    delete window;

    std::sort(frames.begin(), frames.end());
    const double median = frames[frames.size() / 2];
    const double p99 = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    const double averagePixels = pixels / double(frames.size());
    const double copy = CopySeconds(size_t(averagePixels) * 4, 100);
    std::printf("key frame bench: %d top-level keys, %d entries, the update's extent %.0f%% of the "
                "screen on average;"
                " ratio = figure / memcpy of that many pixels\n",
        keys, kEntries, 100 * averagePixels / (double(kWidth) * kHeight));
    std::printf("headless   key frame 1920x1080 draw+present median %8.3f ms   memcpy %7.3f ms   "
                "ratio %6.1f\n",
        median * 1e3, copy * 1e3, median / copy);
    std::printf("headless   key frame 1920x1080 draw+present p99    %8.3f ms   memcpy %7.3f ms   "
                "ratio %6.1f\n",
        p99 * 1e3, copy * 1e3, p99 / copy);
    return 0;
}
