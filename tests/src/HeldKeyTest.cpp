// A held Up or Down from a remote, through quorvant-remote evdev fed by a
// FIFO as a receiver's driver would feed it (press, the kernel's repeats
// every 33 ms, release), against the real front end on a playlist of
// 16,384 entries. Where the cursor is comes from the fake player's log: an
// OK sent by the test itself plays the cursor's row.
#include "FrontEndSession.h"

#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <thread>

using namespace frontendtest;
using namespace quorvant;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEntries = 16384;

std::string Table()
{
    return "count " + std::to_string(kEntries) + "\ngenerate " + std::to_string(kEntries)
        + " Row\ncurrent Now\n";
}

// quorvant-remote evdev on a FIFO, and a button held down on it from a
// thread of its own until Release.
class HeldButton {
public:
    explicit HeldButton(const testsupport::TempDir& dir) : fFifo(dir.File("remote.fifo"))
    {
        EXPECT_EQ(mkfifo(fFifo.c_str(), 0600), 0);
        testsupport::SpawnOptions spawn;
        spawn.stderrPath = dir.File("remote.err");
        fRemote = testsupport::ChildProcess(
            { testsupport::BinaryPath("quorvant-remote"), "evdev", fFifo }, spawn);
        testsupport::WaitUntil(
            [&] {
                fFd = open(fFifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fFd >= 0;
            },
            Patient(10000ms));
    }
    ~HeldButton()
    {
        Release();
        if (fFd >= 0)
            close(fFd);
        fRemote.Stop(SIGTERM);
    }

    bool Ready() const { return fFd >= 0; }

    void Press(uint16 code)
    {
        Write(code, 1);
        fHeld = true;
        fRepeats = std::thread([this, code] {
            // The kernel's default: repeats from 250 ms on, every 33 ms.
            auto next = Clock::now() + 250ms;
            while (fHeld) {
                std::this_thread::sleep_until(next);
                if (fHeld)
                    Write(code, 2);
                next += 33ms;
            }
            Write(code, 0);
        });
    }
    // Releases the button; the moment the release was written.
    Clock::time_point Release()
    {
        if (!fRepeats.joinable())
            return Clock::now();
        fHeld = false;
        fRepeats.join();
        return Clock::now();
    }

private:
    void Write(uint16 code, int32 value)
    {
        const input_event records[]
            = { { {}, EV_KEY, code, value }, { {}, EV_SYN, SYN_REPORT, 0 } };
        ASSERT_EQ(write(fFd, records, sizeof records), ssize_t(sizeof records));
    }

    std::string fFifo;
    testsupport::ChildProcess fRemote;
    int fFd = -1;
    std::atomic<bool> fHeld { false };
    std::thread fRepeats;
};

// The row the cursor is on, as an OK of the test's own plays it; nullopt
// when the play request did not come.
std::optional<int> CursorRow(FrontEndSession& session)
{
    static const std::string kPrefix = "PEXE index:Entry:";
    const size_t before = session.Requests().size();
    session.Key(kKeyOk);
    std::optional<int> row;
    session.WaitForRequests(
        [&](const std::vector<std::string>& lines) {
            for (size_t i = before; i < lines.size(); i++) {
                if (lines[i].rfind(kPrefix, 0) == 0)
                    row = std::atoi(lines[i].c_str() + kPrefix.size());
            }
            return row.has_value();
        },
        Patient(5000ms));
    return row;
}

size_t EntryTitleRequests(const std::vector<std::string>& lines)
{
    size_t count = 0;
    for (const std::string& line : lines) {
        if (line.rfind("PGET index:Entry:", 0) == 0 && line.rfind("PGET index:Entry:-", 0) != 0)
            count++;
    }
    return count;
}

}  // namespace

// How fast a hold runs depends on the front end keeping up: under a
// sanitizer it runs several times slower (about ten under TSan) than these
// bounds assume, so the pace is checked in the plain build. The kit's part
// (a receipt once handled) has its own test under every build.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kFrontEndAtSpeed = false;
#else
constexpr bool kFrontEndAtSpeed = true;
#endif

// Inside the playlist: about ten rows a second for the first second, then
// much faster; row 500 within 25 s; and once the button is up, the cursor
// stays where it was 100 ms after the release.
TEST(HeldKey, ADownHeldInThePlaylistSpeedsUpAndStopsAtTheRelease)
{
    if (!kFrontEndAtSpeed)
        GTEST_SKIP() << "the pace of a held key is checked where the front end runs at speed";
    FrontEndSession session({ Table() });
    session.Keys({ kKeyOk, kKeyOk });  // show, then enter the playlist
    testsupport::TempDir dir;
    HeldButton button(dir);
    ASSERT_TRUE(button.Ready());
    const std::optional<int> start = CursorRow(session);
    ASSERT_TRUE(start.has_value());

    const auto pressed = Clock::now();
    button.Press(KEY_DOWN);
    std::this_thread::sleep_until(pressed + 1000ms);
    const std::optional<int> afterOne = CursorRow(session);
    std::this_thread::sleep_until(pressed + 3000ms);
    const std::optional<int> afterThree = CursorRow(session);
    ASSERT_TRUE(afterOne && afterThree);
    const int firstSecond = *afterOne - *start;
    const int nextTwo = *afterThree - *afterOne;
    EXPECT_GE(firstSecond, 8);
    EXPECT_LE(firstSecond, 13);
    // More than twenty a second, where the first second had about ten.
    EXPECT_GT(nextTwo, 40) << "first second " << firstSecond;

    std::optional<int> row = afterThree;
    while (row && *row - *start < 500 && Clock::now() - pressed < 25s) {
        std::this_thread::sleep_for(500ms);
        row = CursorRow(session);
    }
    const auto took = Clock::now() - pressed;
    ASSERT_TRUE(row.has_value());
    EXPECT_GE(*row - *start, 500);
    EXPECT_LT(took, 25s);

    const auto released = button.Release();
    std::this_thread::sleep_until(released + 100ms);
    const std::optional<int> settled = CursorRow(session);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(CursorRow(session), settled) << "steps went on after the release";
}

// At the top level every Down rebuilds the playlist (16,384 title
// requests). A hold paced by what the window has handled never has more
// than one step in the window: no step is sent after the release, and
// where a rebuild takes less than 100 ms (here, with the fake player
// logging each request, on an idle machine) none is running 100 ms after
// it.
TEST(HeldKey, ADownHeldAtTheTopLevelLeavesNoRebuildAfterTheRelease)
{
    if (!kFrontEndAtSpeed)
        GTEST_SKIP() << "the pace of a held key is checked where the front end runs at speed";
    FrontEndSession session({ Table() });
    session.Keys({ kKeyOk });  // shown, at the top level
    testsupport::TempDir dir;
    HeldButton button(dir);
    ASSERT_TRUE(button.Ready());

    // What one rebuild takes here.
    const size_t first = EntryTitleRequests(session.Requests());
    const auto asked = Clock::now();
    session.Key(kKeyDown);
    ASSERT_TRUE(session.WaitForRequests(
        [&](const auto& lines) { return EntryTitleRequests(lines) >= first + kEntries; },
        Patient(10000ms)));
    const auto rebuild = Clock::now() - asked;

    const size_t before = EntryTitleRequests(session.Requests());
    button.Press(KEY_DOWN);
    std::this_thread::sleep_for(3000ms);
    const auto released = button.Release();
    const size_t atRelease = EntryTitleRequests(session.Requests());
    std::this_thread::sleep_until(released + 100ms);
    const size_t atHundred = EntryTitleRequests(session.Requests());
    size_t settled = atHundred;
    for (size_t last = SIZE_MAX; settled != last;) {
        last = settled;
        std::this_thread::sleep_for(Patient(500ms));
        settled = EntryTitleRequests(session.Requests());
    }
    EXPECT_GT(atRelease - before, size_t(kEntries) * 3) << "the hold rebuilt too seldom";
    EXPECT_LE(settled - atRelease, size_t(kEntries))
        << "more than the rebuild under way was left to run after the release";
    if (rebuild < 60ms) {
        EXPECT_EQ(settled, atHundred) << "a rebuild was still running 100 ms after the release";
    }
}
