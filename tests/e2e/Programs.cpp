/*
 * Starts the player, the front end and quorvant-remote as child processes, writes their output to
 * logs in a work directory, and reads the front end's screen back as pictures. StartHeadless and
 * StartSdl first set fDisplay, which then decides in StartFrontEnd and Capture whether a picture
 * comes from a SIGUSR1 snapshot or from an X screenshot. A start returns only when the program's
 * socket exists and, for the front end, a first picture has loaded; otherwise it throws with the
 * tail of the log. WaitForScreen captures repeatedly against fLayout and returns its failure as
 * text, with the last picture saved through ArtifactPath.
 */
#include "Programs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace e2e {

namespace fs = std::filesystem;
using testsupport::BinaryPath;
using testsupport::ChildProcess;
using testsupport::SpawnOptions;

namespace {

// A missing file gives an empty string, which Logs uses to leave a section out. A text of 2000
// bytes comes back as "..." and its last 1500 bytes.
std::string Tail(const std::string& path, size_t bytes = 1500)
{
    std::error_code error;
    if (!fs::exists(path, error))
        return "";
    const std::string text = testsupport::ReadFile(path);
    return text.size() > bytes ? "..." + text.substr(text.size() - bytes) : text;
}

std::string CurrentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return "e2e";
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // The name becomes part of a file name, and parameterised tests have slashes in theirs:
    // "Sizes/FlowTest.Shows/0" turns into "Sizes_FlowTest.Shows_0".
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return name;
}

}  // namespace

bool CatchesSignal(pid_t pid, int signal)
{
    const std::string status = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigCgt:");
    if (at == std::string::npos)
        return false;
    // SigCgt is a hexadecimal mask in which signal n has bit n - 1. With SIGUSR1 as 10, a mask of
    // 200 shifted right by 9 leaves 1, so it is caught.
    const unsigned long long caught = std::stoull(status.substr(at + 7), nullptr, 16);
    return (caught >> (signal - 1)) & 1;
}

std::string ArtifactPath(const std::string& name)
{
    const char* dir = getenv("E2E_ARTIFACTS");
    // An empty variable counts as unset.
    const std::string base = dir && *dir ? dir : fs::current_path().string() + "/e2e-artifacts";
    std::error_code ignored;
    fs::create_directories(base, ignored);
    return base + "/" + name;
}

QuorvantSystem::QuorvantSystem() = default;

QuorvantSystem::~QuorvantSystem()
{
    // This runs before the members are destroyed, so both programs are stopped while their work
    // and runtime directories still exist.
    fFrontEnd.Stop(SIGTERM, 3000ms);
    fPlayer.Stop(SIGTERM, 3000ms);
}

void QuorvantSystem::WaitForSocket(const std::string& part, ChildProcess& process,
    const std::string& log)
{
    const bool up = testsupport::WaitUntil(
        [&] {
            // An exited process ends the wait at once instead of using up the 10 s; the check
            // after the wait tells this case from a found socket.
            if (!process.Running())
                return true;
            std::error_code error;
            // With the error code overload a directory that cannot be opened yields no entries, so
            // the next round simply tries again.
            for (const auto& entry : fs::directory_iterator(RuntimeDir(), error)) {
                if (entry.path().filename().string().find(part) != std::string::npos
                    && entry.is_socket(error))
                    return true;
            }
            return false;
        },
        10s);
    if (!process.Running())
        throw std::runtime_error("program exited at start; its log:\n" + Tail(log));
    if (!up)
        throw std::runtime_error("no socket named *" + part + "* in " + RuntimeDir()
            + " after 10 s; log:\n" + Tail(log));
}

void QuorvantSystem::StartPlayer(const std::vector<std::string>& args,
    const std::map<std::string, std::string>& env)
{
    std::vector<std::string> argv { BinaryPath("quorvant-player") };
    argv.insert(argv.end(), args.begin(), args.end());
    // Each start gets its own log, player-1.log and then player-2.log after a restart, and Logs
    // shows the newest.
    const std::string log = WorkFile("player-" + std::to_string(++fPlayerStarts) + ".log");
    SpawnOptions options;
    options.env = env;
    options.stdoutPath = log;
    options.stderrPath = log;
    fPlayer = ChildProcess(argv, options);
    WaitForSocket("Wavrix", fPlayer, log);
}

void QuorvantSystem::KillPlayer()
{
    fPlayer.Stop(SIGKILL, 2000ms);
}

// Callers set fDisplay first, since it selects the waits below. On an X display the signal wait is
// skipped and the first picture wait passes at once, leaving only Capture to succeed. In headless
// mode a lost signal costs 250 ms here rather than the 3 s default.
void QuorvantSystem::StartFrontEnd(const std::map<std::string, std::string>& env, int width,
    int height)
{
    fLayout = ScreenLayout(width, height);
    SpawnOptions options;
    options.env = env;
    options.stdoutPath = WorkFile("frontend.log");
    options.stderrPath = WorkFile("frontend.log");
    fFrontEndStarted = std::chrono::steady_clock::now();
    fFrontEnd = ChildProcess({ BinaryPath("quorvant") }, options);
    WaitForSocket("orvel-quorvant", fFrontEnd, WorkFile("frontend.log"));
    // The window is made just after the application starts listening. A
    // headless one catches SIGUSR1 from then on; before, the signal would
    // end the program.
    if (fDisplay.empty()
        && !testsupport::WaitUntil([&] { return CatchesSignal(fFrontEnd.Pid(), SIGUSR1); }, 10s))
        throw std::runtime_error("the front end does not catch SIGUSR1 after 10 s; log:\n"
            + Tail(WorkFile("frontend.log")));
    // A signal that comes while the backend is still being set up is lost,
    // so the first pictures are asked for with a short wait each.
    if (!testsupport::WaitUntil(
            [&] { return !fDisplay.empty() || CaptureHeadless(250ms).has_value(); }, 10s, 10ms)
        || !testsupport::WaitUntil([&] { return Capture().has_value(); }, 10s, 50ms))
        throw std::runtime_error(
            "no picture of the screen in 10 s; log:\n" + Tail(WorkFile("frontend.log")));
}

void QuorvantSystem::StartHeadless(int width, int height)
{
    fDisplay.clear();
    // The snapshot path must stay the one CaptureHeadless polls, or no picture would ever be
    // found.
    StartFrontEnd({ { "QUORVANT_DISPLAY", "headless" },
                      { "QUORVANT_SCREEN", std::to_string(width) + "x" + std::to_string(height) },
                      { "QUORVANT_SNAPSHOT", WorkFile("screen.png") } },
        width, height);
}

void QuorvantSystem::StartSdl(const std::string& display, int width, int height)
{
    fDisplay = display;
    StartFrontEnd(
        { { "QUORVANT_DISPLAY", "sdl" }, { "DISPLAY", display }, { "SDL_VIDEODRIVER", "x11" } },
        width, height);
}

// Blocks until the remote has exited, so keys of one call are not mixed with those of the next. A
// nonzero exit code is returned, not thrown; only a timeout throws.
int QuorvantSystem::Send(const std::vector<std::string>& keys)
{
    std::vector<std::string> argv { BinaryPath("quorvant-remote"), "send" };
    argv.insert(argv.end(), keys.begin(), keys.end());
    SpawnOptions options;
    options.stdoutPath = WorkFile("remote.log");
    options.stderrPath = WorkFile("remote.log");
    ChildProcess remote(argv, options);
    const auto status = remote.Wait(10s);
    if (!status)
        throw std::runtime_error("quorvant-remote send did not finish in 10 s");
    return ChildProcess::ExitCode(*status);
}

ChildProcess QuorvantSystem::StartRemote(const std::vector<std::string>& args)
{
    std::vector<std::string> argv { BinaryPath("quorvant-remote") };
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnOptions options;
    // Kept apart from remote.log, which Send uses and Logs reports.
    options.stdoutPath = WorkFile("remote-source.log");
    options.stderrPath = WorkFile("remote-source.log");
    return ChildProcess(argv, options);
}

std::optional<Screenshot> QuorvantSystem::Capture()
{
    fCaptures++;
    return fDisplay.empty() ? CaptureHeadless() : CaptureX();
}

// The snapshot is written to a temporary name and renamed into place, so the
// file appearing again means a whole new picture is there.
std::optional<Screenshot> QuorvantSystem::CaptureHeadless(std::chrono::milliseconds timeout)
{
    const std::string path = WorkFile("screen.png");
    // Without this the previous picture would pass the check below immediately.
    unlink(path.c_str());
    if (!fFrontEnd.Running())
        return std::nullopt;
    fFrontEnd.Signal(SIGUSR1);
    if (!testsupport::WaitUntil([&] { return access(path.c_str(), F_OK) == 0; }, timeout, 2ms))
        return std::nullopt;
    return Screenshot::Load(path);
}

std::optional<Screenshot> QuorvantSystem::CaptureX()
{
    const std::string path = WorkFile("xshot.png");
    unlink(path.c_str());
    SpawnOptions options;
    options.stdoutPath = WorkFile("import.log");
    options.stderrPath = WorkFile("import.log");
    ChildProcess import({ "import", "-display", fDisplay, "-window", "root", path }, options);
    // The file is loaded only after a successful exit, so a half-written picture is not read.
    const auto status = import.Wait(10s);
    if (!status || ChildProcess::ExitCode(*status) != 0)
        return std::nullopt;
    return Screenshot::Load(path);
}

std::string QuorvantSystem::WaitForScreen(const std::string& what,
    const std::function<bool(const ScreenReading&)>& condition, std::chrono::milliseconds timeout)
{
    std::optional<Screenshot> last;
    const bool held = testsupport::WaitUntil(
        [&] {
            auto shot = Capture();
            if (!shot)
                return false;
            // Moved before it is judged, because ScreenReading holds a reference to the picture. A
            // failed capture leaves the earlier one here for the failure message.
            last = std::move(shot);
            return condition(ScreenReading(*last, fLayout));
        },
        timeout, 20ms);
    if (held)
        return "";
    std::string message = "waited " + std::to_string(timeout.count()) + " ms for: " + what + "\n";
    if (!last)
        return message + "no picture could be taken\n" + Logs();
    // The capture count keeps several failures in one test from overwriting each other's pictures.
    const std::string kept
        = ArtifactPath(CurrentTestName() + "-" + std::to_string(fCaptures) + ".png");
    last->Save(kept);
    return message + "screen: " + ScreenReading(*last, fLayout).Describe() + "\npicture: " + kept
        + "\n" + Logs();
}

std::string QuorvantSystem::Logs() const
{
    std::string text;
    for (const char* name : { "frontend.log", "remote.log" }) {
        const std::string tail = Tail(WorkFile(name));
        if (!tail.empty())
            text += std::string("--- ") + name + "\n" + tail + "\n";
    }
    // Before the first StartPlayer the number is 0, no such log exists, and the section is left
    // out.
    const std::string player = Tail(WorkFile("player-" + std::to_string(fPlayerStarts) + ".log"));
    if (!player.empty())
        text += "--- player\n" + player + "\n";
    return text;
}

}  // namespace e2e

namespace e2e {

int PressKeys(const std::string& display, const std::string& window,
    const std::vector<std::string>& keysyms)
{
    std::vector<std::string> argv { BinaryPath("e2e-x11-keys"), window };
    argv.insert(argv.end(), keysyms.begin(), keysyms.end());
    SpawnOptions options;
    options.env["DISPLAY"] = display;
    ChildProcess keys(argv, options);
    const std::optional<int> status = keys.Wait(10s);
    // A helper still running after 10 s is killed, and the result is taken from that forced end.
    return status ? ChildProcess::ExitCode(*status) : ChildProcess::ExitCode(keys.Stop(SIGKILL));
}

}  // namespace e2e
