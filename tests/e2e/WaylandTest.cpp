// The front end as a client of a real weston, on SDL's wayland driver with
// no X display: what the compositor shows covers the desktop shell's panel,
// matches the headless picture, gives the desktop back when hidden and
// comes back above another client's window. A compositor without an input
// seat ends start-up with one line instead of a crash.
#include "FlowFixture.h"
#include "Weston.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <regex>

namespace e2e {
namespace {

using testsupport::ChildProcess;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::string SkipReason()
{
    const std::string missing = MissingTools({"Xvfb", "weston", "weston-screenshooter", "weston-simple-shm"});
    return missing.empty() ? "" : "needs " + missing + " (Debian packages xvfb, weston)";
}

PixelBox WholeScreen()
{
    return {0, 0, kWidth - 1, kHeight - 1};
}

// The desktop shell's panel holds a clock.
PixelBox BelowPanel()
{
    return {0, 40, kWidth - 1, kHeight - 1};
}

PixelBox BelowTitleBand()
{
    return {0, ScreenLayout(kWidth, kHeight).TitleBand().bottom + 1, kWidth - 1, kHeight - 1};
}

// The smallest box around the pixels of box where a and b differ.
std::optional<PixelBox> Difference(const Screenshot& a, const Screenshot& b, const PixelBox& box)
{
    std::optional<PixelBox> found;
    for (int y = box.top; y <= box.bottom; y++) {
        for (int x = box.left; x <= box.right; x++) {
            if (a.At(x, y) == b.At(x, y))
                continue;
            if (!found)
                found = PixelBox{x, y, x, y};
            found->left = std::min(found->left, x);
            found->right = std::max(found->right, x);
            found->top = std::min(found->top, y);
            found->bottom = std::max(found->bottom, y);
        }
    }
    return found;
}

bool CornersAre(const Screenshot& shot, const Colour& colour)
{
    return shot.At(0, 0) == colour && shot.At(kWidth - 1, 0) == colour && shot.At(0, kHeight - 1) == colour
        && shot.At(kWidth - 1, kHeight - 1) == colour;
}

std::string DescribeCorners(const Screenshot& shot)
{
    return shot.At(0, 0).Describe() + " " + shot.At(kWidth - 1, 0).Describe() + " "
        + shot.At(0, kHeight - 1).Describe() + " " + shot.At(kWidth - 1, kHeight - 1).Describe();
}

std::string CurrentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

void WritePlaylistFor(QuorvantSystem& system)
{
    std::string text;
    for (const auto& title : kPlaylistTitles)
        text += title + "\n";
    testsupport::WriteFile(system.WorkFile("playlist.txt"), text);
    system.StartPlayer({"--playlist", system.WorkFile("playlist.txt"), "--advance-every", "0"});
}

// What the headless backend shows at the same size after the first OK and
// after OK again once Cancel has hidden the window.
struct HeadlessPictures {
    std::optional<Screenshot> first;
    std::optional<Screenshot> again;
};

HeadlessPictures HeadlessPicturesOfTheKeys()
{
    QuorvantSystem system;
    WritePlaylistFor(system);
    system.StartHeadless(kWidth, kHeight);
    const auto shown = [](const ScreenReading& s) { return s.IsShown(); };
    HeadlessPictures pictures;
    EXPECT_EQ(system.Send({"ok"}), 0);
    EXPECT_EQ(system.WaitForScreen("the headless window shown", shown), "");
    pictures.first = system.Capture();
    EXPECT_EQ(system.Send({"cancel"}), 0);
    EXPECT_EQ(system.WaitForScreen("the headless window hidden", [](const ScreenReading& s) { return s.IsBlack(); }), "");
    EXPECT_EQ(system.Send({"ok"}), 0);
    EXPECT_EQ(system.WaitForScreen("the headless window shown again", shown), "");
    pictures.again = system.Capture();
    return pictures;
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
        std::map<std::string, std::string> env = {{"SDL_VIDEODRIVER", "wayland"}},
        std::vector<std::string> unset = {"DISPLAY", "SDL_VIDEODRIVER"})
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
        return ChildProcess({testsupport::BinaryPath("quorvant")}, options);
    }

    // Captures until condition holds on a picture; on failure keeps the last
    // picture beside the test's logs and fails with what was seen.
    std::optional<Screenshot> WaitForPicture(Weston& weston, const std::string& what,
        const std::function<std::string(const Screenshot&)>& mismatch, std::chrono::milliseconds timeout = 15s)
    {
        std::optional<Screenshot> last;
        std::string seen = "no picture could be taken";
        const bool held = testsupport::WaitUntil([&] {
            last = weston.Capture();
            if (!last)
                return false;
            seen = mismatch(*last);
            return seen.empty();
        }, timeout, 50ms);
        if (held)
            return last;
        std::string kept = "(none)";
        if (last) {
            kept = ArtifactPath(CurrentTestName() + "-" + std::to_string(++fKept) + ".png");
            last->Save(kept);
        }
        ADD_FAILURE() << "waited for: " << what << "\nseen: " << seen << "\npicture: " << kept << "\n--- weston\n"
                      << weston.Log();
        return std::nullopt;
    }

    int fKept = 0;
};

TEST_F(WaylandTest, WindowCoversThePanelHidesAndComesBackOnTop)
{
    testsupport::Watchdog watchdog(150s, "the front end under weston");
    const HeadlessPictures reference = HeadlessPicturesOfTheKeys();
    ASSERT_TRUE(reference.first && reference.again);
    auto weston = Weston::OnX11(kWidth, kHeight);
    QuorvantSystem system;
    WritePlaylistFor(system);
    const std::string log = system.WorkFile("wayland-frontend.log");
    ChildProcess frontEnd = StartFrontEnd(*weston, log);
    const std::string startLine = "quorvant: display sdl (SDL driver wayland), screen 1280x720\n";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::ReadFile(log) == startLine; }, 10s))
        << testsupport::ReadFile(log);

    const auto showsFrontEnd = [&](const Screenshot& expected) {
        return [&](const Screenshot& shot) -> std::string {
            if (!CornersAre(shot, kBackground))
                return "corners " + DescribeCorners(shot);
            if (auto differs = Difference(shot, expected, BelowTitleBand()))
                return "below the title band differs from the headless picture in " + differs->Describe();
            return "";
        };
    };
    ASSERT_EQ(system.Send({"ok"}), 0);
    ASSERT_TRUE(WaitForPicture(*weston, "the front end over the whole screen", showsFrontEnd(*reference.first))) << testsupport::ReadFile(log);

    // The desktop shell's panel and background, not one pixel of ours.
    ASSERT_EQ(system.Send({"cancel"}), 0);
    const std::optional<Screenshot> desktop = WaitForPicture(*weston, "the desktop back",
        [&](const Screenshot& shot) -> std::string {
            const int ours = shot.Count(WholeScreen(), kBackground, 0);
            if (ours > 0 || shot.At(0, 0) == kBlack)
                return std::to_string(ours) + " pixels of the background colour, top left " + shot.At(0, 0).Describe();
            return "";
        });
    ASSERT_TRUE(desktop.has_value());

    testsupport::SpawnOptions options;
    options.env = weston->ClientEnv();
    options.unsetEnv = {"DISPLAY"};
    options.stdoutPath = system.WorkFile("simple-shm.log");
    options.stderrPath = system.WorkFile("simple-shm.log");
    ChildProcess other({"weston-simple-shm"}, options);
    std::optional<PixelBox> otherWindow;
    ASSERT_TRUE(WaitForPicture(*weston, "another client's window", [&](const Screenshot& shot) -> std::string {
        otherWindow = Difference(shot, *desktop, BelowPanel());
        return otherWindow && otherWindow->Width() > 100 && otherWindow->Height() > 100 ? "" : "no window yet";
    }));
    // The window is 250 pixels high, so part of it is always below the band.
    ASSERT_GT(otherWindow->bottom, BelowTitleBand().top);

    ASSERT_EQ(system.Send({"ok"}), 0);
    EXPECT_TRUE(WaitForPicture(*weston, "the front end back above " + otherWindow->Describe(),
        showsFrontEnd(*reference.again)));
    EXPECT_TRUE(other.Running()) << "the other client should only be covered";
    EXPECT_TRUE(frontEnd.Running());
    EXPECT_EQ(testsupport::ReadFile(log), startLine) << "nothing else in the log";
}

// The damage the front end sent with each commit of the surface it commits
// most (where its pixels go), from what libwayland logs of its requests
// under WAYLAND_DEBUG=client.
std::vector<std::vector<PixelBox>> DamagePerCommit(const std::string& log)
{
    static const std::regex request(R"(-> wl_surface@([0-9]+)\.(commit\(\)|damage(_buffer)?\((-?[0-9]+), (-?[0-9]+), (-?[0-9]+), (-?[0-9]+)\)))");
    std::map<std::string, std::vector<std::vector<PixelBox>>> commits;
    std::map<std::string, std::vector<PixelBox>> damage;
    for (auto match = std::sregex_iterator(log.begin(), log.end(), request); match != std::sregex_iterator(); ++match) {
        const std::string surface = (*match)[1];
        if ((*match)[2] == "commit()") {
            commits[surface].push_back(std::move(damage[surface]));
            damage[surface].clear();
            continue;
        }
        const auto number = [&](int group) { return int(std::min<long long>(std::stoll((*match)[group]), 1 << 20)); };
        damage[surface].push_back({number(4), number(5), number(4) + number(6) - 1, number(5) + number(7) - 1});
    }
    std::vector<std::vector<PixelBox>> most;
    for (auto& [surface, list] : commits) {
        if (list.size() > most.size())
            most = std::move(list);
    }
    return most;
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
        "A Title Far Too Wide For The Band, So That It Scrolls At Every Single Pulse Of The Window\n");
    system.StartPlayer({"--playlist", system.WorkFile("playlist.txt"), "--advance-every", "0"});
    const std::string log = system.WorkFile("wayland-frontend.log");
    ChildProcess frontEnd = StartFrontEnd(*weston, log, {{"SDL_VIDEODRIVER", "wayland"}, {"WAYLAND_DEBUG", "client"}});
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return testsupport::ReadFile(log).find("screen 1280x720") != std::string::npos; }, 10s));
    ASSERT_EQ(system.Send({"ok"}), 0);
    // The presents that follow the last whole one of the showing.
    std::vector<std::vector<PixelBox>> bands;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        const std::vector<std::vector<PixelBox>> commits = DamagePerCommit(testsupport::ReadFile(log));
        const auto whole = std::find_if(commits.rbegin(), commits.rend(),
            [](const auto& damage) { return !damage.empty() && Extent(damage).Describe() == WholeScreen().Describe(); });
        bands.assign(whole.base(), commits.end());
        return whole != commits.rend() && bands.size() >= 10;
    }, 10s, 100ms)) << bands.size() << " presents after the last whole one";
    // The title band is the top 17 % of the screen.
    const int bandLimit = kHeight / 5;
    for (size_t i = 0; i < bands.size(); i++) {
        ASSERT_FALSE(bands[i].empty()) << "present " << i << " damages nothing";
        EXPECT_LT(Extent(bands[i]).bottom, bandLimit) << "present " << i << ": " << Extent(bands[i]).Describe();
    }
    frontEnd.Stop(SIGTERM, 3s);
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
    ASSERT_TRUE(status.has_value()) << "still running after 2 s: " << testsupport::ReadFile(dir.File("frontend.log"));
    EXPECT_EQ(ChildProcess::ExitCode(*status), 1);
    const std::string text = testsupport::ReadFile(dir.File("frontend.log"));
    EXPECT_TRUE(std::regex_match(text,
        std::regex("quorvant: the Wayland compositor at wl-test offers no input seat, which SDL [0-9.]+ needs\n")))
        << text;
}

TEST_F(WaylandTest, NoSeatWithAnXDisplayUsesX11AndSaysSo)
{
    testsupport::Watchdog watchdog(30s, "the front end under a headless weston");
    auto weston = Weston::Headless(kWidth, kHeight);
    Xvfb x(kWidth, kHeight);
    testsupport::ScopedRuntimeDir runtime;
    testsupport::TempDir dir;
    const std::string log = dir.File("frontend.log");
    ChildProcess frontEnd = StartFrontEnd(*weston, log, {{"DISPLAY", x.Display()}}, {"SDL_VIDEODRIVER"});
    const std::string expected = "quorvant: the Wayland compositor at wl-test offers no input seat, which SDL "
        "[0-9.]+ needs; using X11 on " + x.Display() + " instead\n"
        "quorvant: display sdl \\(SDL driver x11\\), screen 1280x720\n";
    testsupport::WaitUntil([&] { return testsupport::ReadFile(log).find("screen") != std::string::npos; }, 10s);
    const std::string text = testsupport::ReadFile(log);
    EXPECT_TRUE(std::regex_match(text, std::regex(expected))) << text;
    EXPECT_TRUE(frontEnd.Running());
}

}  // namespace
}  // namespace e2e
