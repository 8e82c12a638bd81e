// What the shown front end costs with a title that scrolls at every pulse
// (10 Hz), at 1920x1080 on the sdl backend: on SDL's wayland driver under
// a weston (x11 backend, pixman renderer) of its own, against the same on
// x11 straight on an Xvfb of its own, measured in the same run. Each figure
// is CPU time (user + system, all threads) of the process over a fixed
// span, as a share of one core; the display server's share is printed
// beside it. Every process is started here and stopped by its pid.
//
//     display_cpu_bench [seconds]
#include <TestSupport.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::SpawnOptions;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Far wider than the title band at any size, so it scrolls all the time.
constexpr const char* kLongTitle = "A Very Long Title That Scrolls Across The Whole Band From One "
                                   "End To The Other And Back Again";

// User plus system time of every thread of pid so far, in seconds.
std::optional<double> CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long user = 0;
    long long system = 0;
    for (int index = 3; fields >> field; ++index) {  // field 3 is the state
        if (index == 14)
            user = std::stoll(field);
        if (index == 15) {
            system = std::stoll(field);
            return double(user + system) / double(sysconf(_SC_CLK_TCK));
        }
    }
    return std::nullopt;
}

struct Share {
    double frontEnd = 0;  // % of a core
    double server = 0;
};

// Both processes' CPU over the same span.
Share Measure(pid_t frontEnd, pid_t server, std::chrono::seconds span)
{
    const auto a0 = CpuSeconds(frontEnd);
    const auto b0 = CpuSeconds(server);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const auto a1 = CpuSeconds(frontEnd);
    const auto b1 = CpuSeconds(server);
    const double elapsed
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!a0 || !a1 || !b0 || !b1)
        throw std::runtime_error("a measured process ended during the measurement");
    return { (*a1 - *a0) / elapsed * 100, (*b1 - *b0) / elapsed * 100 };
}

SpawnOptions Logged(const testsupport::TempDir& dir, const std::string& name,
    const std::map<std::string, std::string>& env = {}, const std::vector<std::string>& unset = {})
{
    SpawnOptions options;
    options.env = env;
    options.unsetEnv = unset;
    options.stdoutPath = dir.File(name + ".log");
    options.stderrPath = dir.File(name + ".log");
    return options;
}

void WaitFor(const std::string& what, ChildProcess& process, const std::function<bool()>& ready,
    const std::string& log)
{
    if (!testsupport::WaitUntil([&] { return !process.Running() || ready(); }, 15s)
        || !process.Running())
        throw std::runtime_error(
            what + " did not come up: " + (fs::exists(log) ? testsupport::ReadFile(log) : ""));
}

ChildProcess StartXvfb(const testsupport::TempDir& dir, std::string* display)
{
    SpawnOptions options = Logged(dir, "xvfb");
    options.stdoutPath = dir.File("display");
    const std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
    ChildProcess xvfb(
        { "Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset" },
        options);
    WaitFor(
        "Xvfb", xvfb,
        [&] {
            const std::string text
                = fs::exists(dir.File("display")) ? testsupport::ReadFile(dir.File("display")) : "";
            return text.find('\n') != std::string::npos;
        },
        dir.File("xvfb.log"));
    std::string number = testsupport::ReadFile(dir.File("display"));
    *display = ":" + number.substr(0, number.find('\n'));
    return xvfb;
}

ChildProcess StartWeston(const testsupport::TempDir& dir, const std::string& display)
{
    fs::create_directories(dir.File("runtime"));
    fs::permissions(dir.File("runtime"), fs::perms::owner_all);
    ChildProcess weston({ "weston", "--backend=x11-backend.so", "--shell=desktop-shell.so",
                            "--use-pixman", "--width=" + std::to_string(kWidth),
                            "--height=" + std::to_string(kHeight), "--socket=wl-bench",
                            "--idle-time=0", "--no-config" },
        Logged(dir, "weston",
            { { "DISPLAY", display }, { "XDG_RUNTIME_DIR", dir.File("runtime") } },
            { "WAYLAND_DISPLAY" }));
    WaitFor(
        "weston", weston,
        [&] {
            struct stat info;
            return stat(dir.File("runtime/wl-bench").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
        },
        dir.File("weston.log"));
    return weston;
}

// The player on the long title, the front end on env, and OK to show it;
// the figures once it has run for a second.
Share MeasureFrontEnd(const testsupport::TempDir& dir, const std::string& name,
    const std::map<std::string, std::string>& env, const std::vector<std::string>& unset,
    pid_t server, std::chrono::seconds span)
{
    testsupport::ScopedRuntimeDir runtime;
    testsupport::WriteFile(dir.File("playlist.txt"), std::string(kLongTitle) + "\n");
    ChildProcess player({ testsupport::BinaryPath("quorvant-player"), "--playlist",
                            dir.File("playlist.txt"), "--advance-every", "0" },
        Logged(dir, name + "-player"));
    const std::string log = dir.File(name + "-frontend.log");
    ChildProcess frontEnd({ testsupport::BinaryPath("quorvant") },
        Logged(dir, name + "-frontend", env, unset));
    WaitFor(
        "the front end on " + name, frontEnd,
        [&] {
            return fs::exists(log)
                && testsupport::ReadFile(log).find("screen") != std::string::npos;
        },
        log);
    ChildProcess ok({ testsupport::BinaryPath("quorvant-remote"), "send", "ok" },
        Logged(dir, name + "-remote"));
    const auto sent = ok.Wait(10s);
    if (!sent || ChildProcess::ExitCode(*sent) != 0)
        throw std::runtime_error("quorvant-remote send ok failed");
    std::this_thread::sleep_for(1s);
    const Share share = Measure(frontEnd.Pid(), server, span);
    if (!frontEnd.Running())
        throw std::runtime_error(
            "the front end on " + name + " ended: " + testsupport::ReadFile(log));
    return share;
}

// No ratio when the reference used less than one clock tick in the span.
void Print(const char* what, double figure, const char* reference, double referenceFigure)
{
    char ratio[32] = "     -";
    if (referenceFigure > 0)
        std::snprintf(ratio, sizeof ratio, "%6.2f", figure / referenceFigure);
    std::printf("wayland  %-44s %6.2f %% of a core   x11: %-26s %6.2f %%   ratio %s\n", what,
        figure, reference, referenceFigure, ratio);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::chrono::seconds span(argc > 1 ? std::max(1, std::atoi(argv[1])) : 10);
    for (const char* tool : { "Xvfb", "weston" }) {
        if (!testsupport::HaveTool(tool)) {
            std::printf("display  skipped: %s is not installed (Debian packages xvfb, weston)\n",
                tool);
            return 0;
        }
    }
    try {
        std::printf(
            "display bench: %lld s each at %dx%d; ratio = wayland / x11 of the front end's CPU\n",
            static_cast<long long>(span.count()), kWidth, kHeight);
        testsupport::TempDir x11Dir;
        std::string x11Display;
        ChildProcess x11Server = StartXvfb(x11Dir, &x11Display);
        const Share x11 = MeasureFrontEnd(x11Dir, "x11",
            { { "QUORVANT_DISPLAY", "sdl" }, { "SDL_VIDEODRIVER", "x11" },
                { "DISPLAY", x11Display } },
            { "WAYLAND_DISPLAY" }, x11Server.Pid(), span);

        testsupport::TempDir waylandDir;
        std::string westonDisplay;
        ChildProcess westonX = StartXvfb(waylandDir, &westonDisplay);
        ChildProcess weston = StartWeston(waylandDir, westonDisplay);
        const Share wayland = MeasureFrontEnd(waylandDir, "wayland",
            { { "QUORVANT_DISPLAY", "sdl" }, { "SDL_VIDEODRIVER", "wayland" },
                { "WAYLAND_DISPLAY", "wl-bench" },
                { "XDG_RUNTIME_DIR", waylandDir.File("runtime") } },
            { "DISPLAY" }, weston.Pid(), span);
        Print("front end, title scrolling at 10 Hz", wayland.frontEnd, "the same", x11.frontEnd);
        Print("weston (pixman) showing it", wayland.server, "Xvfb showing it", x11.server);
    } catch (const std::exception& error) {
        std::printf("display  failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
