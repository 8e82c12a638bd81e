// Windows on the headless display: pulses, showing and hiding, activation,
// the kit's own events, and snapshots on SIGUSR1.
#include "InterfaceTestSupport.h"

#include <DisplayBackend.h>
#include <Message.h>
#include <SnapshotFile.h>

#include <TestSupport.h>
#include <WindowImpl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cairo.h>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace interfacetest;
using namespace std::chrono_literals;

namespace {

constexpr uint32 kUserMessage = FourCC("user");

// Records what reaches MessageReceived and WindowActivated.
class RecordingWindow : public BWindow {
public:
    explicit RecordingWindow(BRect frame)
        : BWindow(frame, "recording", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
            B_ASYNCHRONOUS_CONTROLS)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        // The hooks run on the window's own thread while a test reads from another, so both lists
        // are touched only under this lock.
        std::lock_guard<std::mutex> guard(lock);
        // The base class is not called, so a message that gets this far ends here and stays in the
        // list for the test to compare.
        received.push_back(message->what);
    }

    void WindowActivated(bool active) override
    {
        std::lock_guard<std::mutex> guard(lock);
        activations.push_back(active);
    }

    // Returns a copy made under the lock. A reference would let the caller walk the vector while
    // the window's thread appends to it and perhaps moves its storage.
    std::vector<uint32> Received()
    {
        std::lock_guard<std::mutex> guard(lock);
        return received;
    }

    std::vector<bool> Activations()
    {
        std::lock_guard<std::mutex> guard(lock);
        return activations;
    }

private:
    std::mutex lock;
    std::vector<uint32> received;
    std::vector<bool> activations;
};

// Tries again for up to 5 s until the file exists and cairo can decode it, then hands the surface
// to the caller, who must destroy it. Gives null on a timeout, so callers check for that before
// reading pixels.
cairo_surface_t* WaitForPng(const std::string& path)
{
    cairo_surface_t* png = nullptr;
    testsupport::WaitUntil(
        [&] {
            if (access(path.c_str(), F_OK) != 0)
                return false;
            png = cairo_image_surface_create_from_png(path.c_str());
            if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS)
                return true;
            // A file that exists but does not decode yields an error surface, which still has to
            // be destroyed. Setting the pointer back to null keeps a timeout from returning the
            // surface just freed.
            cairo_surface_destroy(png);
            png = nullptr;
            return false;
        },
        5s);
    return png;
}

// Reads one pixel of a 32-bit cairo image, where red, green and blue sit in bits 16-23, 8-15 and
// 0-7 of a native-endian word: 0xff3c6482 gives (60, 100, 130). The stride counts bytes, so the
// row is found on the byte pointer before the cast. Nothing checks x and y against the image size.
rgb_color PngPixel(cairo_surface_t* png, int x, int y)
{
    const auto* row = reinterpret_cast<const uint32*>(
        cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png));
    return make_color(uint8(row[x] >> 16), uint8(row[x] >> 8), uint8(row[x]));
}

}  // namespace

TEST(Window, PulsesArriveAtTheRateSetWhileHidden)
{
    testsupport::Watchdog watchdog(20s, "pulses");
    HeadlessScreen screen;
    auto window = MakeWindow(BRect(0, 0, 99, 99));
    auto* pulsing = new ProbeView(BRect(0, 0, 49, 99), kBlue, B_WILL_DRAW | B_PULSE_NEEDED);
    auto* quiet = new ProbeView(BRect(50, 0, 99, 99), kBlue, B_WILL_DRAW);
    std::thread::id pulseThread;
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> times;
    // Set before Run, so the window's thread never sees the hook half assigned. The times need the
    // lock because the test reads them while pulses still arrive.
    pulsing->onPulse = [&](ProbeView*) {
        pulseThread = std::this_thread::get_id();
        std::lock_guard<std::mutex> guard(lock);
        times.push_back(std::chrono::steady_clock::now());
    };
    window->AddChild(pulsing);
    window->AddChild(quiet);
    EXPECT_EQ(window->PulseRate(), 500000);
    window->Run();
    window->SetPulseRate(50000);  // from another thread than the window's
    EXPECT_EQ(window->PulseRate(), 50000);

    // Eleven pulses at the default 500 ms would take 5 s; at 50 ms, 0.5 s.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return pulsing->pulses.load() >= 11; }, 4s))
        << "pulses did not follow the new rate: " << pulsing->pulses.load();
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(quiet->pulses.load(), 0);
    // The comparison runs on the window's thread itself, so it holds only if the pulse hook was
    // called there and not on some timer thread.
    OnWindowThread(window.get(), [&] { EXPECT_EQ(pulseThread, std::this_thread::get_id()); });
    {
        std::lock_guard<std::mutex> guard(lock);
        // Never faster than the rate: ten periods at least 500 ms apart, less
        // a timer's slack.
        EXPECT_GE(times[10] - times[0], 490ms);
    }

    window->SetPulseRate(0);
    // The empty task is a barrier: once the window's thread has run it, a pulse that was under way
    // when the rate became 0 has finished, and the count read next is final.
    OnWindowThread(window.get(), [] {});
    const int stopped = pulsing->pulses.load();
    // 200 ms is four periods of the old 50 ms rate, long enough for a pulse timer that had not
    // stopped to show in the count.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(pulsing->pulses.load(), stopped);
}

TEST(Window, PulsesThatFellBehindAreDroppedNotQueued)
{
    testsupport::Watchdog watchdog(20s, "slow pulse");
    HeadlessScreen screen;
    auto window = MakeWindow(BRect(0, 0, 99, 99));
    auto* view = new ProbeView(BRect(0, 0, 99, 99), kBlue, B_WILL_DRAW | B_PULSE_NEEDED);
    // -1 until the slow pulse has ended, then the number of pulses after it. The hook adds to it
    // only from 0 upwards, so the slow pulse itself is not counted.
    std::atomic<int> afterSlowOne { -1 };
    view->onPulse = [&](ProbeView* probe) {
        if (probe->pulses.load() == 1) {
            std::this_thread::sleep_for(500ms);  // ten periods
            afterSlowOne = 0;
        } else if (afterSlowOne.load() >= 0) {
            ++afterSlowOne;
        }
    };
    window->AddChild(view);
    window->SetPulseRate(50000);
    window->Run();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return afterSlowOne.load() >= 0; }, 5s));
    // 120 ms holds two whole periods of 50 ms, and a third pulse may fall due near either end.
    // With the ten periods missed during the sleep delivered as well, the count would be about
    // twelve, far above the limit of 4.
    std::this_thread::sleep_for(120ms);
    // Owed pulses would all come at once; dropped ones leave two or three.
    EXPECT_LE(afterSlowOne.load(), 4);
    // The lower bound shows that pulses go on after the slow one, which the upper bound alone
    // would not: a pulse timer that died would pass it with 0.
    EXPECT_GE(afterSlowOne.load(), 1);
}

TEST(Window, ActivationFollowsTheFirstUpdateOfShowAndHideDeactivates)
{
    testsupport::Watchdog watchdog(20s, "activation");
    HeadlessScreen screen(200, 100);
    std::unique_ptr<RecordingWindow, QuitAndDelete> owner(
        new RecordingWindow(BRect(0, 0, 199, 99)));
    RecordingWindow& window = *owner;
    auto* view = new ProbeView(BRect(0, 0, 199, 99), kBlue);
    // Filled on the window's thread and read by the test without a lock. That works because the
    // test looks at it only after a task has passed through the window's thread behind the last
    // Hide.
    std::vector<std::pair<bool, rgb_color>> seen;  // (active, screen pixel at that moment)
    view->onActivated = [&](ProbeView*, bool active) {
        kit::CapturedImage image;
        // The capture is made inside the hook, so it records what was on screen at the very moment
        // of activation. A capture after Show returned could not tell whether the drawing or the
        // activation came first.
        ASSERT_EQ(kit::CaptureScreen(&window, &image), B_OK);
        seen.emplace_back(active, image.At(100, 50));
    };
    window.AddChild(view);
    window.Run();
    EXPECT_TRUE(window.IsHidden());
    EXPECT_FALSE(window.IsActive());
    EXPECT_EQ(Screen(&window).At(100, 50), kBlack) << "nothing on screen before Show";

    window.Show();
    OnWindowThread(&window, [] {});
    EXPECT_FALSE(window.IsHidden());
    EXPECT_TRUE(window.IsActive());
    // Two calls to Show are followed by one Hide, and the window must then be hidden: Shows do not
    // add up to a count that as many Hides have to undo.
    window.Show();  // already shown: no second activation
    window.Hide();
    OnWindowThread(&window, [] {});
    EXPECT_TRUE(window.IsHidden());
    EXPECT_FALSE(window.IsActive());
    EXPECT_EQ(Screen(&window).At(100, 50), kBlack) << "a hidden window shows black";

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(true, kBlue))
        << "the first update was on screen before activation";
    // Only the flag is checked here. Whether the screen is already black when the view hears of
    // its deactivation is left open; black is required only once Hide has been worked through.
    EXPECT_EQ(seen[1].first, false);
    EXPECT_EQ(window.Activations(), (std::vector<bool> { true, false }));
    // One draw in all: neither the repeated Show nor Hide nor the screen captures may cause
    // another.
    EXPECT_EQ(view->draws.load(), 1);
}

TEST(Window, KitEventsNeverReachMessageReceived)
{
    testsupport::Watchdog watchdog(20s, "kit events");
    HeadlessScreen screen(100, 100);
    std::unique_ptr<RecordingWindow, QuitAndDelete> owner(new RecordingWindow(BRect(0, 0, 99, 99)));
    RecordingWindow& window = *owner;
    auto* view = new ProbeView(BRect(0, 0, 99, 99), kBlue, B_WILL_DRAW | B_PULSE_NEEDED);
    window.AddChild(view);
    window.Run();
    window.SetPulseRate(10000);
    window.Show();
    window.UpdateIfNeeded();
    // The pulse code is also posted by hand, so a B_PULSE that did not come from the window's own
    // timer is covered too.
    window.PostMessage(B_PULSE);
    // Two malformed variants follow: this one names a task number that nobody handed out, and the
    // bare code posted after it has no "task" field at all. Neither may crash the window or reach
    // MessageReceived.
    BMessage strayTask(kWindowTaskMessage);  // a kit code from elsewhere: ignored
    strayTask.AddInt64("task", 424242);
    window.PostMessage(&strayTask);
    window.PostMessage(kWindowTaskMessage);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return view->pulses.load() >= 5; }, 5s));
    Screen(&window);
    window.Hide();
    // Posted behind the kit's own messages. The queue is handled in order, so when this one turns
    // up in the list, the stray ones before it have been dealt with and would have been recorded
    // if they leaked.
    window.PostMessage(kUserMessage);
    window.Show();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !window.Received().empty(); }, 5s));
    // The user message may be recorded before the last Show has been handled. Without this barrier
    // the third activation could still be missing from the comparison below.
    OnWindowThread(&window, [] {});

    EXPECT_EQ(window.Received(), (std::vector<uint32> { kUserMessage }));
    EXPECT_EQ(window.Activations(), (std::vector<bool> { true, false, true }));
}

TEST(Window, SignalWritesTheScreenAsPngBlackWhileHidden)
{
    testsupport::Watchdog watchdog(20s, "snapshot");
    testsupport::TempDir dir;
    const std::string path = dir.File("screen.png");
    HeadlessScreen screen(200, 100);
    // In place before the window is made and for the whole test; it names the file that the signal
    // writes.
    ScopedEnv snapshot("QUORVANT_SNAPSHOT", path.c_str());
    auto window = MakeWindow(BRect(20, 10, 119, 59));
    window->AddChild(new ProbeView(BRect(0, 0, 99, 49), kBlue));
    window->Run();
    window->Show();
    // Waits for the first update to reach the screen, or the signal could catch a picture without
    // the window.
    OnWindowThread(window.get(), [] {});

    kill(getpid(), SIGUSR1);
    cairo_surface_t* shown = WaitForPng(path);
    ASSERT_NE(shown, nullptr) << "no snapshot at " << path;
    EXPECT_EQ(cairo_image_surface_get_width(shown), 200);
    EXPECT_EQ(cairo_image_surface_get_height(shown), 100);
    // BRect edges are inclusive, so the window at (20, 10)-(119, 59) is 100 by 50 pixels and both
    // of these corners belong to it. The two black pixels checked next, (19, 10) and (120, 60),
    // lie just outside.
    EXPECT_EQ(PngPixel(shown, 20, 10), kBlue);
    EXPECT_EQ(PngPixel(shown, 119, 59), kBlue);
    EXPECT_EQ(PngPixel(shown, 19, 10), kBlack);
    EXPECT_EQ(PngPixel(shown, 120, 60), kBlack);
    cairo_surface_destroy(shown);

    window->Hide();
    OnWindowThread(window.get(), [] {});
    // The first picture has to go, or WaitForPng would find it at once and the test would check
    // the old blue image instead of the new one.
    ASSERT_EQ(unlink(path.c_str()), 0);
    kill(getpid(), SIGUSR1);
    cairo_surface_t* hidden = WaitForPng(path);
    ASSERT_NE(hidden, nullptr);
    // (50, 30) lies inside the window's frame and was blue while it was shown, so black here comes
    // from hiding it.
    EXPECT_EQ(PngPixel(hidden, 50, 30), kBlack);
    cairo_surface_destroy(hidden);
    for (const std::string& temporary : kit::display::SnapshotTemporaryNames(path))
        EXPECT_EQ(access(temporary.c_str(), F_OK), -1) << "temporary file left: " << temporary;
}

// A snapshot shows what is playing: only its owner may read it, whatever
// the umask, and a file it replaces loses its wider mode.
TEST(Window, SnapshotsAreReadableByTheirOwnerOnly)
{
    testsupport::TempDir dir;
    const std::string path = dir.File("screen.png");
    // If open fails, close gets -1 and fails as well, so the one check covers both calls.
    ASSERT_EQ(close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)), 0);
    // The mode given to open is cut down by the umask, while chmod sets it exactly. The old file
    // is therefore sure to be readable by others before it is replaced.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    // With a umask of 0, only the mode the writer asks for limits access. The umask belongs to the
    // whole process, so it is put back before any assertion can leave the test.
    const mode_t saved = umask(0);
    std::string error;
    const bool written = kit::display::WriteSnapshotFile(image, path, &error);
    umask(saved);
    cairo_surface_destroy(image);
    ASSERT_TRUE(written) << error;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so those must be clear
    // too.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(Window, SignalThatCameBeforeTheDisplayStillGivesASnapshot)
{
    testsupport::Watchdog watchdog(20s, "early snapshot");
    testsupport::TempDir dir;
    const std::string path = dir.File("early.png");
    HeadlessScreen screen(64, 32);
    ScopedEnv snapshot("QUORVANT_SNAPSHOT", path.c_str());
    // The handler is in place but no display exists yet to take the request.
    kit::display::CatchSnapshotSignal();
    kill(getpid(), SIGUSR1);

    auto window = MakeWindow(BRect(0, 0, 31, 15));
    window->Run();
    OnWindowThread(window.get(), [] {});
    cairo_surface_t* png = WaitForPng(path);
    ASSERT_NE(png, nullptr) << "the early request was lost";
    EXPECT_EQ(cairo_image_surface_get_width(png), 64);
    // The window is never shown, so the picture is black, yet it has the screen's width of 64 and
    // not the window's 32.
    EXPECT_EQ(PngPixel(png, 10, 10), kBlack);
    cairo_surface_destroy(png);
}

namespace {

// Where the planted symlinks point: a file that must keep its bytes.
constexpr const char* kVictimBytes = "another user's file\n";

// This process's stderr goes to a file while it lives.
class StderrToFile {
public:
    // The old stderr is duplicated in the initializer list, before the body points descriptor 2
    // elsewhere; the destructor needs that copy to restore it.
    explicit StderrToFile(const std::string& path) : fPath(path), fSaved(dup(2))
    {
        std::fflush(stderr);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Descriptor 2 now refers to the open file by itself, so the first descriptor can be
        // closed.
        dup2(fd, 2);
        close(fd);
    }

    ~StderrToFile()
    {
        // Flushed before the switch back, so that text still buffered ends up in the file and not
        // on the restored stderr.
        std::fflush(stderr);
        dup2(fSaved, 2);
        close(fSaved);
    }

    std::string Text() const { return testsupport::ReadFile(fPath); }

private:
    std::string fPath;
    int fSaved;
};

// Gives the entries without "." and "..", or an empty set when the directory cannot be opened.
std::set<std::string> NamesIn(const std::string& directory)
{
    std::set<std::string> names;
    DIR* dir = opendir(directory.c_str());
    while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.insert(entry->d_name);
    }
    if (dir != nullptr)
        closedir(dir);
    return names;
}

struct PlantedLinks {
    const char* name;
    bool atTarget;       // a symlink at the snapshot's own name too
    size_t temporaries;  // at this many of the temporary names, in order
    bool lands;          // the snapshot is still written
};

// googletest finds this overload and prints the case's name in failures in place of the struct's
// raw bytes.
void PrintTo(const PlantedLinks& links, std::ostream* out)
{
    *out << links.name;
}

}  // namespace

class SnapshotSymlinks : public testing::TestWithParam<PlantedLinks> {};

// Another user may plant symlinks beside the snapshot; whatever they point
// at keeps its bytes, and the snapshot lands or fails with a line.
TEST_P(SnapshotSymlinks, LeaveTheirTargetsUntouched)
{
    testsupport::Watchdog watchdog(20s, "snapshot beside symlinks");
    const PlantedLinks& links = GetParam();
    testsupport::TempDir dir;
    const std::string victim = dir.File("victim");
    testsupport::WriteFile(victim, kVictimBytes);
    const std::string path = dir.File("screen.png");
    const std::vector<std::string> temporaries = kit::display::SnapshotTemporaryNames(path);
    ASSERT_LE(links.temporaries, temporaries.size());
    std::vector<std::string> planted;
    if (links.atTarget)
        planted.push_back(path);
    for (size_t i = 0; i < links.temporaries; ++i)
        planted.push_back(temporaries[i]);
    for (const std::string& name : planted)
        ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0) << name;
    // Taken after the links are planted but before the stderr file exists, which is why that name
    // is removed from the later listing.
    const std::set<std::string> before = NamesIn(dir.Path());

    StderrToFile errors(dir.File("stderr"));
    HeadlessScreen screen(64, 32);
    ScopedEnv snapshot("QUORVANT_SNAPSHOT", path.c_str());
    auto window = MakeWindow(BRect(0, 0, 63, 31));
    window->AddChild(new ProbeView(BRect(0, 0, 63, 31), kBlue));
    window->Run();
    window->Show();
    OnWindowThread(window.get(), [] {});
    kill(getpid(), SIGUSR1);

    if (links.lands) {
        cairo_surface_t* png = WaitForPng(path);
        ASSERT_NE(png, nullptr) << errors.Text();
        EXPECT_EQ(PngPixel(png, 10, 10), kBlue);
        cairo_surface_destroy(png);
        struct stat target {};
        // lstat looks at the name itself, where stat would follow a link and report the victim as
        // a regular file. A regular file here means that a link planted at this name was replaced,
        // not written through.
        ASSERT_EQ(lstat(path.c_str(), &target), 0);
        EXPECT_TRUE(S_ISREG(target.st_mode)) << "the snapshot went through a symlink";
    } else {
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return errors.Text().find("cannot write the snapshot") != std::string::npos; },
            5s))
            << "no refusal on stderr";
    }
    window.reset();
    EXPECT_EQ(testsupport::ReadFile(victim), kVictimBytes);
    // Nothing else appeared: no name outside those the program lists.
    std::set<std::string> after = NamesIn(dir.Path());
    after.erase("stderr");
    // When a link was planted at the snapshot's own name, "screen.png" is in the set already and
    // the insert changes nothing.
    std::set<std::string> expected = before;
    if (links.lands)
        expected.insert("screen.png");
    EXPECT_EQ(after, expected);
}

// The counts come from the names listed for a dummy path, so the cases rely on that number being
// the same for each path. The third case leaves one temporary name free and must still land; the
// last leaves none and must be refused. googletest builds test names from the strings, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Planted, SnapshotSymlinks,
    testing::Values(PlantedLinks { "at_the_target", true, 0, true },
        PlantedLinks { "at_the_first_temporary_name", false, 1, true },
        PlantedLinks { "at_all_but_the_last", true,
            kit::display::SnapshotTemporaryNames("x").size() - 1, true },
        PlantedLinks { "at_every_temporary_name", false,
            kit::display::SnapshotTemporaryNames("x").size(), false }),
    [](const testing::TestParamInfo<PlantedLinks>& param) { return param.param.name; });
