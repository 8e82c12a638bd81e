#include "FrontEndSession.h"

#include "FakePlayer.h"

#include <Font.h>
#include <FrontEndDefs.h>
#include <ListView.h>
#include <Message.h>
#include <Messenger.h>
#include <PlayerMenu.h>
#include <Playlist.h>
#include <QuorvantProtocol.h>
#include <ScrollTitle.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::WaitUntil;

namespace frontendtest {

namespace {

// BRect edges are inclusive, hence the minus one: "1152x864" becomes (0, 0, 1151, 863). The single
// char read between the numbers swallows the separator.
BRect ParseScreen(const std::string& screen)
{
    int width = 0;
    int height = 0;
    char x = 0;
    std::istringstream in(screen);
    in >> width >> x >> height;
    return BRect(0, 0, float(width - 1), float(height - 1));
}

bool FileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Whether the process has a handler for signal yet (SigCgt in /proc): a
// snapshot signal sent before the display is up would end it instead.
bool Catches(pid_t pid, int signal)
{
    // SigCgt is a hexadecimal mask in which signal n has bit n - 1: for signal 10 the mask is
    // shifted right by 9, so a value of 200 gives true. A process that is already gone has no
    // status file, and the answer is false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Some compilers announce a sanitizer with a macro, others through __has_feature. That second test
// is nested because a preprocessor without __has_feature could not parse it in the same condition.
bool UnderSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace

double Patience()
{
    // Worked out once, so a later change of the environment has no effect. The variable can only
    // lengthen waits: text that is no number, values below 1 and infinities count as 1. With 2.5
    // under a sanitizer the factor is 4 * 2.5 = 10.
    static const double patience = [] {
        double factor = UnderSanitizer() ? 4 : 1;
        const char* text = std::getenv("QUORVANT_TEST_PATIENCE");
        const double extra = text != nullptr ? std::atof(text) : 1;
        return factor * (std::isfinite(extra) && extra >= 1 ? extra : 1);
    }();
    return patience;
}

std::chrono::milliseconds Patient(std::chrono::milliseconds wait)
{
    return std::chrono::milliseconds(std::llround(double(wait.count()) * Patience()));
}

std::string TitleRequest(int32 index)
{
    return "PGET index:Entry:" + std::to_string(index) + " direct:Playlist";
}

std::string PlayRequest(int32 index)
{
    return "PEXE index:Entry:" + std::to_string(index) + " direct:Playlist";
}

FrontEndSession::FrontEndSession(const SessionOptions& options)
    : fWatchdog(Patient(120000ms), "front end session"), fFrame(ParseScreen(options.screen))
{
    testsupport::WriteFile(fDir.File("table"), options.table);
    testsupport::WriteFile(fDir.File("requests.log"), "");
    if (options.startPlayer || options.playerStopped)
        StartPlayer();
    // StartPlayer has already waited for the player to answer at its signature, so the pause hits
    // a player that is registered but silent, not one still starting.
    if (options.playerStopped)
        PausePlayer();

    // A player slowed by a sanitizer is not taken for a stuck one.
    const std::string playerTimeout
        = options.playerTimeout.empty() ? std::to_string(0.5 * Patience()) : options.playerTimeout;
    testsupport::SpawnOptions spawn;
    spawn.env = { { "QUORVANT_DISPLAY", "headless" }, { "QUORVANT_SCREEN", options.screen },
        { "QUORVANT_SNAPSHOT", fDir.File("shot.png") },
        { "QUORVANT_PLAYER_TIMEOUT", playerTimeout } };
    std::vector<std::string> argv { testsupport::BinaryPath("quorvant") };
    argv.insert(argv.end(), options.frontEndArgs.begin(), options.frontEndArgs.end());
    fFrontEnd = testsupport::ChildProcess(argv, spawn);
    const bool up = WaitUntil([] { return BMessenger(quorvant::kFrontEndSignature).IsValid(); },
        Patient(10000ms));
    EXPECT_TRUE(up) << "the front end never answered at its signature";
    // The window thread is running once the first pulse has asked for the title.
    if (options.startPlayer && !options.playerStopped)
        WaitForRequests([](const auto& lines) {
            return std::find(lines.begin(), lines.end(), kCurrentTitleRequest) != lines.end();
        });
}

FrontEndSession::~FrontEndSession()
{
    // The front end goes first, while its player is still there, and has to end with status 0 on
    // SIGTERM.
    if (fFrontEnd.Started()) {
        const int status = fFrontEnd.Stop(SIGTERM);
        EXPECT_EQ(testsupport::ChildProcess::ExitCode(status), 0)
            << "the front end did not end cleanly";
    }
    StopPlayer();
}

void FrontEndSession::PausePlayer()
{
    fPlayer.Signal(SIGSTOP);
}

void FrontEndSession::ResumePlayer()
{
    fPlayer.Signal(SIGCONT);
}

void FrontEndSession::StartPlayer()
{
    fPlayer = testsupport::ChildProcess({ testsupport::BinaryPath("quorvant-fake-player"),
        fDir.File("table"), fDir.File("requests.log") });
    const bool up = WaitUntil([] { return BMessenger(quorvant::kPlayerSignature).IsValid(); },
        Patient(10000ms));
    EXPECT_TRUE(up) << "the fake player never answered";
}

void FrontEndSession::StopPlayer()
{
    if (fPlayer.Started()) {
        // A stopped process takes SIGTERM only once it runs again.
        fPlayer.Signal(SIGCONT);
        fPlayer.Stop(SIGTERM);
    }
    // An empty ChildProcess replaces the ended one, so the destructor's call after a test's own
    // StopPlayer has nothing left to stop.
    fPlayer = testsupport::ChildProcess();
}

void FrontEndSession::SetTable(const std::string& table)
{
    testsupport::WriteFile(fDir.File("table"), table);
    BMessage reply;
    // Asking for a reply is what makes this send wait. The player must be running, as a paused one
    // cannot answer.
    BMessenger(quorvant::kPlayerSignature).SendMessage(fakeplayer::kReload, &reply);
}

void FrontEndSession::Key(uint32 what)
{
    BMessenger(quorvant::kFrontEndSignature).SendMessage(what);
}

RemoteSend FrontEndSession::SendWithRemote(const std::string& key)
{
    const std::string errPath = fDir.File("remote.err");
    testsupport::SpawnOptions spawn;
    spawn.stderrPath = errPath;
    const auto start = std::chrono::steady_clock::now();
    testsupport::ChildProcess remote({ testsupport::BinaryPath("quorvant-remote"), "send", key },
        spawn);
    RemoteSend result;
    const std::optional<int> status = remote.Wait(Patient(10000ms));
    // Taken before a remote that overran its wait is killed, so the time includes starting the
    // process but not the kill.
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    result.exitCode = status ? testsupport::ChildProcess::ExitCode(*status)
                             : testsupport::ChildProcess::ExitCode(remote.Stop(SIGKILL));
    result.err = testsupport::ReadFile(errPath);
    return result;
}

void FrontEndSession::Settle()
{
    // One new title request is not enough: it may have been sent before the last key and logged
    // only after this count. With 7 seen, the wait ends at 9.
    const size_t seen = CountRequests(kCurrentTitleRequest);
    const bool settled = WaitForRequests([&](const auto& lines) {
        return size_t(std::count(lines.begin(), lines.end(), kCurrentTitleRequest)) >= seen + 2;
    });
    EXPECT_TRUE(settled) << "the front end's pulse stopped asking for the title";
}

void FrontEndSession::Keys(const std::vector<uint32>& keys)
{
    for (uint32 key : keys)
        Key(key);
    Settle();
}

std::string FrontEndSession::PlayerSocket() const
{
    std::string name = quorvant::kPlayerSignature;
    std::replace(name.begin(), name.end(), '/', '_');
    return fRuntime.Path() + "/" + name + ".sock";
}

std::vector<std::string> FrontEndSession::Requests() const
{
    std::vector<std::string> lines;
    std::ifstream in(fDir.File("requests.log"));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

size_t FrontEndSession::CountRequests(const std::string& line) const
{
    const auto lines = Requests();
    return size_t(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> FrontEndSession::RequestsSince(size_t from) const
{
    // The index counts every line of the log, the pulse's included, so it must come from
    // Requests().size(), not from the size of an earlier filtered result.
    const auto lines = Requests();
    std::vector<std::string> result;
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i] != kCurrentTitleRequest)
            result.push_back(lines[i]);
    return result;
}

bool FrontEndSession::WaitForRequests(
    const std::function<bool(const std::vector<std::string>&)>& condition,
    std::chrono::milliseconds timeout)
{
    // The timeout is scaled here: the default 10000 ms becomes 40000 ms under a sanitizer.
    return WaitUntil([&] { return condition(Requests()); }, Patient(timeout));
}

Snapshot FrontEndSession::Shot()
{
    const std::string path = fDir.File("shot.png");
    // The last picture has to go first, or its file would pass for the new one.
    unlink(path.c_str());
    const bool ready
        = WaitUntil([&] { return Catches(fFrontEnd.Pid(), SIGUSR1); }, Patient(10000ms));
    EXPECT_TRUE(ready) << "the display never took the snapshot signal";
    // A signal that comes while the display is still being set up can be
    // lost, so it is sent again when no picture follows.
    bool written = false;
    for (int attempt = 0; attempt < 5 && !written; attempt++) {
        fFrontEnd.Signal(SIGUSR1);
        written = WaitUntil([&] { return FileExists(path); }, Patient(2000ms));
    }
    EXPECT_TRUE(written) << "no snapshot was written";
    std::optional<Snapshot> shot = Snapshot::Load(path);
    EXPECT_TRUE(shot.has_value()) << "the snapshot could not be read";
    return shot ? *shot : Snapshot();
}

Snapshot FrontEndSession::WaitForShot(const std::function<bool(const Snapshot&)>& condition,
    bool* satisfied, std::chrono::milliseconds timeout)
{
    // Kept outside the lambda so that the last picture is returned even on a timeout; only the
    // satisfied flag tells the two apart.
    Snapshot shot;
    const bool met = WaitUntil(
        [&] {
            shot = Shot();
            return condition(shot);
        },
        Patient(timeout), 20ms);
    if (satisfied != nullptr)
        *satisfied = met;
    return shot;
}

bool FrontEndSession::FrontEndRunning()
{
    return fFrontEnd.Running();
}

BRect RowFrame(BRect windowFrame, int32 row)
{
    // A list laid out in the same font with the kit's own row rule.
    struct Row : BListItem {
        void DrawItem(BView*, BRect, bool) override {}
    };
    // Must come before be_bold_font is copied below.
    init_fonts();
    BListView list(TPlaylist::rectify(windowFrame), "rows");
    BFont font(be_bold_font);
    font.SetSize(frontend::LayoutScale(windowFrame) * 35);
    list.SetFont(&font, B_FONT_ALL);
    // Row n needs n + 1 items in the list, since its frame depends on the rows above it.
    std::vector<std::unique_ptr<Row>> rows(size_t(row + 1));
    for (auto& r : rows) {
        r = std::make_unique<Row>();
        list.AddItem(r.get());
    }
    const BRect frame = list.ItemFrame(row);
    // The list does not own its items, and rows, declared later, is destroyed first. Emptying the
    // list keeps it from holding pointers to deleted rows.
    list.MakeEmpty();
    // ItemFrame answers in the list's own coordinates; adding the panel's corner makes them window
    // coordinates.
    const BPoint origin = TPlaylist::rectify(windowFrame).LeftTop();
    return BRect(frame.left + origin.x, frame.top + origin.y, frame.right + origin.x,
        frame.bottom + origin.y);
}

BRect MarkerProbe(BRect windowFrame, BPoint panelLeftTop)
{
    // Inside the triangle whatever the scale: its left part around the middle.
    const float s = frontend::LayoutScale(windowFrame);
    // At scale 1 a panel starting at (100, 200) gives p = (80, 214) and a probe from (83, 222) to
    // (88, 226).
    const BPoint p = panelLeftTop + BPoint(-20 * s, 14 * s);
    return BRect(p.x + 3 * s, p.y + 8 * s, p.x + 8 * s, p.y + 12 * s);
}

BRect LabelBox(BRect windowFrame, int32 label)
{
    // The position in this array is the label number callers pass, which must be 0 to 5. Text and
    // order both feed the widths summed below.
    static const char* const kLabels[] = { "prev", "play", "pause", "stop", "next", "remove" };
    init_fonts();
    const float s = frontend::LayoutScale(windowFrame);
    BFont font(be_bold_font);
    font.SetSize(25 * s);
    const BRect bar = TPlayerMenu::rectify(windowFrame);
    float x = bar.left + 7 * s;
    // Each earlier label adds its own width and that of a separator: label 2 starts after "prev |
    // play | ".
    for (int32 i = 0; i < label; i++)
        x += font.StringWidth(kLabels[i]) + font.StringWidth(" | ");
    return BRect(x, bar.top + (28 - 25) * s, x + font.StringWidth(kLabels[label]),
        bar.top + (28 + 7) * s);
}

BRect BarFrame(BRect windowFrame)
{
    return TPlayerMenu::rectify(windowFrame);
}

BRect PlaylistFrame(BRect windowFrame)
{
    return TPlaylist::rectify(windowFrame);
}

BRect TitleFrame(BRect windowFrame)
{
    return TScrollTitle::rectify(windowFrame);
}

}  // namespace frontendtest
