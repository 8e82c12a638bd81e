// The front end as a client of a real weston, on SDL's wayland driver with
// no X display: what the compositor shows covers the desktop shell's panel,
// matches the headless picture, gives the desktop back when hidden and
// comes back above another client's window. A compositor without an input
// seat ends start-up with one line instead of a crash.
#include "FlowFixture.h"
#include "FullScreenChecks.h"
#include "Weston.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>

namespace e2e {
namespace {

using testsupport::ChildProcess;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// All the front end writes when it starts on weston's socket.
constexpr std::string_view kWaylandStart
    = "quorvant: display sdl (SDL driver wayland), screen 1280x720\n";

std::string SkipReason()
{
    const std::string missing
        = MissingTools({ "Xvfb", "weston", "weston-screenshooter", "weston-simple-shm" });
    return missing.empty() ? "" : "needs " + missing + " (Debian packages xvfb, weston)";
}

PixelBox WholeScreen()
{
    return { 0, 0, kWidth - 1, kHeight - 1 };
}

// The desktop shell's panel holds a clock.
PixelBox BelowPanel()
{
    return { 0, 40, kWidth - 1, kHeight - 1 };
}

PixelBox BelowTitleBand()
{
    return { 0, ScreenLayout(kWidth, kHeight).TitleBand().bottom + 1, kWidth - 1, kHeight - 1 };
}

std::string CurrentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

class WaylandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = SkipReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }

    // The front end as weston's client: SDL's wayland driver, no DISPLAY.
    ChildProcess StartFrontEnd(const Weston& weston, const std::string& log,
        std::map<std::string, std::string> env = { { "SDL_VIDEODRIVER", "wayland" } },
        std::vector<std::string> unset = { "DISPLAY", "SDL_VIDEODRIVER" })
    {
        testsupport::SpawnOptions options;
        options.env = weston.ClientEnv();
        options.env["QUORVANT_DISPLAY"] = "sdl";
        options.env.insert(env.begin(), env.end());
        for (const auto& [name, value] : env)
            std::erase(unset, name);
        options.unsetEnv = unset;
        options.stdoutPath = log;
        options.stderrPath = log;
        return ChildProcess({ testsupport::BinaryPath("quorvant") }, options);
    }

    // weston on X11, the player on the playlist titles and the front end as
    // weston's client, logging to log.
    struct OnWeston {
        std::unique_ptr<Weston> weston = Weston::OnX11(kWidth, kHeight);
        QuorvantSystem system;
        std::string log = system.WorkFile("wayland-frontend.log");
        ChildProcess frontEnd;
    };

    // Starts the player and the front end; true once the front end has
    // written its start-up line and nothing else.
    bool Start(OnWeston& run)
    {
        StartPlayerOnTitles(run.system, kPlaylistTitles);
        run.frontEnd = StartFrontEnd(*run.weston, run.log);
        const bool started = testsupport::WaitUntil(
            [&] { return testsupport::ReadFile(run.log) == kWaylandStart; }, 10s);
        EXPECT_TRUE(started) << testsupport::ReadFile(run.log);
        return started;
    }

    // Captures until condition holds on a picture; on failure keeps the last
    // picture beside the test's logs and fails with what was seen.
    std::optional<Screenshot> WaitForPicture(Weston& weston, const std::string& what,
        const std::function<std::string(const Screenshot&)>& mismatch,
        std::chrono::milliseconds timeout = 15s)
    {
        std::optional<Screenshot> last;
        std::string seen = "no picture could be taken";
        const bool held = testsupport::WaitUntil(
            [&] {
                last = weston.Capture();
                if (!last)
                    return false;
                seen = mismatch(*last);
                return seen.empty();
            },
            timeout, 50ms);
        if (held)
            return last;
        std::string kept = "(none)";
        if (last) {
            kept = ArtifactPath(CurrentTestName() + "-" + std::to_string(++fKept) + ".png");
            last->Save(kept);
        }
        ADD_FAILURE() << "waited for: " << what << "\nseen: " << seen << "\npicture: " << kept
                      << "\n--- weston\n"
                      << weston.Log();
        return std::nullopt;
    }

    int fKept = 0;
};

TEST_F(WaylandTest, WindowCoversThePanelHidesAndComesBackOnTop)
{
    testsupport::Watchdog watchdog(150s, "the front end under weston");
    const HeadlessPictures reference = HeadlessPicturesOfTheKeys(kPlaylistTitles, kWidth, kHeight);
    ASSERT_TRUE(reference.first && reference.again);
    OnWeston run;
    ASSERT_TRUE(Start(run));

    const auto showsFrontEnd = [](const Screenshot& expected) {
        return [&expected](const Screenshot& shot) { return CoversTheScreenWith(shot, expected); };
    };
    ASSERT_EQ(run.system.Send({ "ok" }), 0);
    ASSERT_TRUE(WaitForPicture(*run.weston, "the front end over the whole screen",
        showsFrontEnd(*reference.first)))
        << testsupport::ReadFile(run.log);

    // The desktop shell's panel and background, not one pixel of ours.
    ASSERT_EQ(run.system.Send({ "cancel" }), 0);
    const std::optional<Screenshot> desktop = WaitForPicture(*run.weston, "the desktop back",
        [&](const Screenshot& shot) -> std::string {
            const int ours = shot.Count(WholeScreen(), kBackground, 0);
            if (ours > 0 || shot.At(0, 0) == kBlack)
                return std::to_string(ours) + " pixels of the background colour, top left "
                    + shot.At(0, 0).Describe();
            return "";
        });
    ASSERT_TRUE(desktop.has_value());

    testsupport::SpawnOptions options;
    options.env = run.weston->ClientEnv();
    options.unsetEnv = { "DISPLAY" };
    options.stdoutPath = run.system.WorkFile("simple-shm.log");
    options.stderrPath = run.system.WorkFile("simple-shm.log");
    ChildProcess other({ "weston-simple-shm" }, options);
    std::optional<PixelBox> otherWindow;
    ASSERT_TRUE(WaitForPicture(*run.weston, "another client's window",
        [&](const Screenshot& shot) -> std::string {
            otherWindow = Difference(shot, *desktop, BelowPanel());
            return otherWindow && otherWindow->Width() > 100 && otherWindow->Height() > 100
                ? ""
                : "no window yet";
        }));
    // The window is 250 pixels high, so part of it is always below the band.
    ASSERT_GT(otherWindow->bottom, BelowTitleBand().top);

    ASSERT_EQ(run.system.Send({ "ok" }), 0);
    EXPECT_TRUE(WaitForPicture(*run.weston, "the front end back above " + otherWindow->Describe(),
        showsFrontEnd(*reference.again)));
    EXPECT_TRUE(other.Running()) << "the other client should only be covered";
    EXPECT_TRUE(run.frontEnd.Running());
    EXPECT_EQ(testsupport::ReadFile(run.log), kWaylandStart) << "nothing else in the log";
}

// Walking the green row down the playlist changes two rows per key, and
// the presents alternate between shared-memory buffers: each buffer must
// also get what changed while the other was on screen, or a row left
// green two keys ago shows through.
TEST_F(WaylandTest, PartialUpdatesAddUpToTheHeadlessPicture)
{
    testsupport::Watchdog watchdog(90s, "the front end under weston");
    // Show, enter the playlist, then down to the last of the four rows.
    const std::vector<std::string> keys = { "ok", "ok", "down", "down", "down" };
    const auto lastRowGreen = [](const ScreenReading& s) {
        const std::vector<TextRun> rows = s.PlaylistRows();
        if (!s.IsShown() || rows.size() != kPlaylistTitles.size())
            return false;
        for (size_t i = 0; i < rows.size(); i++) {
            if (rows[i].colour != (i + 1 == rows.size() ? kGreen : kWhite))
                return false;
        }
        return true;
    };
    // The first playlist-size check, about 4.1 s after start, rebuilds the
    // rows and would take the green row away; keys wait until it has passed.
    const auto afterFirstSizeCheck = [](std::chrono::steady_clock::time_point started) {
        std::this_thread::sleep_until(started + 5500ms);
    };
    std::optional<Screenshot> reference;
    {
        QuorvantSystem headless;
        StartPlayerOnTitles(headless, kPlaylistTitles);
        headless.StartHeadless(kWidth, kHeight);
        afterFirstSizeCheck(headless.FrontEndStarted());
        ASSERT_EQ(headless.Send(keys), 0);
        ASSERT_EQ(headless.WaitForScreen("the last row green", lastRowGreen), "");
        reference = headless.Capture();
        ASSERT_TRUE(reference.has_value());
    }
    auto weston = Weston::OnX11(kWidth, kHeight);
    QuorvantSystem system;
    StartPlayerOnTitles(system, kPlaylistTitles);
    const std::string log = system.WorkFile("wayland-frontend.log");
    const auto started = std::chrono::steady_clock::now();
    ChildProcess frontEnd = StartFrontEnd(*weston, log);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::ReadFile(log).find("screen 1280x720") != std::string::npos; },
        10s));
    afterFirstSizeCheck(started);
    ASSERT_EQ(system.Send(keys), 0);
    EXPECT_TRUE(WaitForPicture(*weston,
        "the headless picture after " + std::to_string(keys.size()) + " keys",
        [&](const Screenshot& shot) { return CoversTheScreenWith(shot, *reference); }));
}

// Pictures of the headless front end after each step of keys (a step is
// one or more keys sent together), once its first size check has passed.
std::vector<Screenshot> HeadlessPicturesAfterEach(
    const std::vector<std::vector<std::string>>& steps)
{
    QuorvantSystem headless;
    StartPlayerOnTitles(headless, kPlaylistTitles);
    headless.StartHeadless(kWidth, kHeight);
    std::this_thread::sleep_until(headless.FrontEndStarted() + 5500ms);
    std::vector<Screenshot> pictures;
    for (const auto& keys : steps) {
        EXPECT_EQ(headless.Send(keys), 0);
        std::this_thread::sleep_for(300ms);  // the keys' redraws are done
        std::optional<Screenshot> shot = headless.Capture();
        EXPECT_TRUE(shot.has_value());
        if (!shot)
            break;
        pictures.push_back(std::move(*shot));
    }
    return pictures;
}

std::string SameAs(const Screenshot& shot, const Screenshot& expected)
{
    if (auto differs = Difference(shot, expected, WholeScreen()))
        return "differs from the headless picture in " + differs->Describe();
    return "";
}

// The window's keyboard, through weston's seat, stands in for the remote
// while the window is shown; keys of no meaning change nothing.
TEST_F(WaylandTest, KeyboardActsAsTheRemoteWhileShown)
{
    testsupport::Watchdog watchdog(120s, "the keyboard under weston");
    const std::vector<Screenshot> reference
        = HeadlessPicturesAfterEach({ { "ok" }, { "ok", "down", "down" }, { "cancel" } });
    ASSERT_EQ(reference.size(), 3u);
    OnWeston run;
    ASSERT_TRUE(Start(run));
    std::this_thread::sleep_until(run.system.FrontEndStarted() + 5500ms);
    const std::string x = run.weston->XDisplay();
    ASSERT_EQ(run.system.Send({ "ok" }), 0);
    ASSERT_TRUE(WaitForPicture(*run.weston, "the shown window",
        [&](const Screenshot& shot) { return SameAs(shot, reference[0]); }));
    ASSERT_EQ(PressKeys(x, "*", { "Return", "Down", "Left", "space", "Down", "a" }), 0);
    EXPECT_TRUE(WaitForPicture(*run.weston, "the remote's ok ok down down",
        [&](const Screenshot& shot) { return SameAs(shot, reference[1]); }));
    ASSERT_EQ(PressKeys(x, "*", { "Escape" }), 0);
    EXPECT_TRUE(WaitForPicture(*run.weston, "the remote's cancel",
        [&](const Screenshot& shot) { return SameAs(shot, reference[2]); }));
    ASSERT_EQ(PressKeys(x, "*", { "BackSpace" }), 0);
    EXPECT_TRUE(WaitForPicture(*run.weston, "the desktop back", [&](const Screenshot& shot) {
        const int ours = shot.Count(WholeScreen(), kBackground, 0);
        return ours > 0 ? std::to_string(ours) + " pixels of the background colour" : "";
    }));
    EXPECT_TRUE(run.frontEnd.Running());
}

// Each key here changes another part of the screen (the playlist and the
// bar, then the bar alone, then the title band alone), and the presents
// alternate between shared-memory buffers: a buffer must also get what
// changed while another one was on screen, or an old label or title shows
// through on the next present.
TEST_F(WaylandTest, PresentsOfDifferentAreasEachMatchTheHeadlessPicture)
{
    testsupport::Watchdog watchdog(150s, "the front end under weston");
    const std::vector<std::vector<std::string>> steps
        = { { "ok" }, { "down" }, { "ok" }, { "down" }, { "down" }, { "down" }, { "down" },
              { "ok" }, { "up" }, { "cancel" }, { "up" }, { "ok" }, { "down" } };
    const std::vector<Screenshot> reference = HeadlessPicturesAfterEach(steps);
    ASSERT_EQ(reference.size(), steps.size());
    OnWeston run;
    ASSERT_TRUE(Start(run));
    std::this_thread::sleep_until(run.system.FrontEndStarted() + 5500ms);
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE("after step " + std::to_string(i + 1) + " (" + steps[i].front() + ")");
        ASSERT_EQ(run.system.Send(steps[i]), 0);
        ASSERT_TRUE(WaitForPicture(
            *run.weston, "the headless picture",
            [&](const Screenshot& shot) { return SameAs(shot, reference[i]); }, 5s));
    }
}

// The damage the front end sent with each commit of the surface it commits
// most (where its pixels go), from what libwayland logs of its requests
// under WAYLAND_DEBUG=client, lines like
//     [1815585.690]  -> wl_surface@26.damage_buffer(167, 187, 1670, 13)
std::vector<std::vector<PixelBox>> DamagePerCommit(const std::string& log)
{
    std::map<unsigned, std::vector<std::vector<PixelBox>>> commits;
    std::map<unsigned, std::vector<PixelBox>> damage;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("-> wl_surface@");
        if (at == std::string::npos)
            continue;
        unsigned surface = 0;
        char request[32] = {};
        int x = 0, y = 0, width = 0, height = 0;
        const char* text = line.c_str() + at;
        if (std::sscanf(text, "-> wl_surface@%u.commit%1[(]", &surface, request) == 2) {
            commits[surface].push_back(std::move(damage[surface]));
            damage[surface].clear();
        } else if (std::sscanf(text, "-> wl_surface@%u.%31[a-z_](%d, %d, %d, %d)", &surface,
                       request, &x, &y, &width, &height)
                == 6
            && std::string(request).starts_with("damage")) {
            damage[surface].push_back({ x, y, x + width - 1, y + height - 1 });
        }
    }
    std::vector<std::vector<PixelBox>> most;
    for (auto& [surface, list] : commits) {
        if (list.size() > most.size())
            most = std::move(list);
    }
    return most;
}

// The SDL version in a message, as "N".
std::string WithoutSdlVersion(std::string text)
{
    const std::string marker = "which SDL ";
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return text;
    const size_t start = at + marker.size();
    const size_t end = text.find_first_not_of("0123456789.", start);
    return text.replace(start, end - start, "N");
}

PixelBox Extent(const std::vector<PixelBox>& boxes)
{
    if (boxes.empty())
        return {};
    PixelBox extent = boxes.front();
    for (const PixelBox& box : boxes) {
        extent.left = std::min(extent.left, box.left);
        extent.top = std::min(extent.top, box.top);
        extent.right = std::max(extent.right, box.right);
        extent.bottom = std::max(extent.bottom, box.bottom);
    }
    return extent;
}

// With only the title moving, each present after the first whole one sends
// the title band's damage and nothing more. (SDL's own window surface on
// wayland sends the whole window every time.)
TEST_F(WaylandTest, PresentsSendOnlyWhatChanged)
{
    testsupport::Watchdog watchdog(60s, "the front end under weston");
    auto weston = Weston::OnX11(kWidth, kHeight);
    QuorvantSystem system;
    testsupport::WriteFile(system.WorkFile("playlist.txt"),
        "A Title Far Too Wide For The Band, So That It Scrolls At Every Single Pulse Of The "
        "Window\n");
    system.StartPlayer({ "--playlist", system.WorkFile("playlist.txt"), "--advance-every", "0" });
    const std::string log = system.WorkFile("wayland-frontend.log");
    ChildProcess frontEnd = StartFrontEnd(*weston, log,
        { { "SDL_VIDEODRIVER", "wayland" }, { "WAYLAND_DEBUG", "client" } });
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::ReadFile(log).find("screen 1280x720") != std::string::npos; },
        10s));
    ASSERT_EQ(system.Send({ "ok" }), 0);
    // The presents that follow the last whole one of the showing.
    std::vector<std::vector<PixelBox>> bands;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            const std::vector<std::vector<PixelBox>> commits
                = DamagePerCommit(testsupport::ReadFile(log));
            const auto whole = std::find_if(commits.rbegin(), commits.rend(),
                [](const auto& damage) {
                    return !damage.empty() && Extent(damage).Describe() == WholeScreen().Describe();
                });
            bands.assign(whole.base(), commits.end());
            return whole != commits.rend() && bands.size() >= 10;
        },
        10s, 100ms))
        << bands.size() << " presents after the last whole one";
    // The title band is the top 17 % of the screen.
    const int bandLimit = kHeight / 5;
    for (size_t i = 0; i < bands.size(); i++) {
        ASSERT_FALSE(bands[i].empty()) << "present " << i << " damages nothing";
        EXPECT_LT(Extent(bands[i]).bottom, bandLimit)
            << "present " << i << ": " << Extent(bands[i]).Describe();
    }
    frontEnd.Stop(SIGTERM, 3s);
}

// Xlib ends a program whose X server goes; on Wayland the front end went on
// with nothing to show on, spinning on the failed connection.
TEST_F(WaylandTest, CompositorGoneEndsTheFrontEndWithOneLine)
{
    // Shown, a present finds the connection gone; hidden, nothing presents.
    for (const bool shown : { true, false }) {
        SCOPED_TRACE(shown ? "window shown" : "window hidden");
        testsupport::Watchdog watchdog(60s, "the front end under weston");
        OnWeston run;
        ASSERT_TRUE(Start(run));
        if (shown) {
            ASSERT_EQ(run.system.Send({ "ok" }), 0);
            ASSERT_TRUE(WaitForPicture(*run.weston, "the front end shown",
                [](const Screenshot& shot) -> std::string {
                    return shot.At(0, 0) == kBackground ? ""
                                                        : "top left " + shot.At(0, 0).Describe();
                }));
        }
        run.weston->Stop();
        const std::optional<int> status = run.frontEnd.Wait(2s);
        ASSERT_TRUE(status.has_value())
            << "still running 2 s after weston went: " << testsupport::ReadFile(run.log);
        EXPECT_EQ(ChildProcess::ExitCode(*status), 1);
        const std::string lost = testsupport::ReadFile(run.log).substr(kWaylandStart.size());
        EXPECT_EQ(lost.rfind("quorvant: the connection to the Wayland compositor failed", 0), 0u)
            << lost;
        EXPECT_EQ(lost.find('\n'), lost.size() - 1) << "one line: " << lost;
        for (const auto& entry : std::filesystem::directory_iterator(run.system.RuntimeDir()))
            EXPECT_EQ(entry.path().filename().string().find("orvel-quorvant"), std::string::npos)
                << "left behind: " << entry.path();
    }
}

// SDL 2.26 crashed in its video set-up on a compositor without a seat.
TEST_F(WaylandTest, NoSeatEndsStartUpWithOneLine)
{
    testsupport::Watchdog watchdog(30s, "the front end under a headless weston");
    auto weston = Weston::Headless(kWidth, kHeight);
    testsupport::ScopedRuntimeDir runtime;
    testsupport::TempDir dir;
    ChildProcess frontEnd = StartFrontEnd(*weston, dir.File("frontend.log"));
    const std::optional<int> status = frontEnd.Wait(2s);
    ASSERT_TRUE(status.has_value())
        << "still running after 2 s: " << testsupport::ReadFile(dir.File("frontend.log"));
    EXPECT_EQ(ChildProcess::ExitCode(*status), 1);
    EXPECT_EQ(WithoutSdlVersion(testsupport::ReadFile(dir.File("frontend.log"))),
        "quorvant: the Wayland compositor at wl-test offers no input seat, which SDL N needs\n");
}

TEST_F(WaylandTest, NoSeatWithAnXDisplayUsesX11AndSaysSo)
{
    testsupport::Watchdog watchdog(30s, "the front end under a headless weston");
    auto weston = Weston::Headless(kWidth, kHeight);
    Xvfb x(kWidth, kHeight);
    testsupport::ScopedRuntimeDir runtime;
    testsupport::TempDir dir;
    const std::string log = dir.File("frontend.log");
    ChildProcess frontEnd
        = StartFrontEnd(*weston, log, { { "DISPLAY", x.Display() } }, { "SDL_VIDEODRIVER" });
    const std::string expected
        = "quorvant: the Wayland compositor at wl-test offers no input seat, which SDL N "
          "needs; using X11 on "
        + x.Display()
        + " instead\n"
          "quorvant: display sdl (SDL driver x11), screen 1280x720\n";
    testsupport::WaitUntil(
        [&] { return testsupport::ReadFile(log).find("screen") != std::string::npos; }, 10s);
    EXPECT_EQ(WithoutSdlVersion(testsupport::ReadFile(log)), expected);
    EXPECT_TRUE(frontEnd.Running());
}

}  // namespace
}  // namespace e2e
