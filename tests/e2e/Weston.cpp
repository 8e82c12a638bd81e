/*
 * Runs a weston process for a test and talks to it only from outside. Both factories create a bare
 * object and pass their backend's arguments to one shared start routine, which prepares a runtime
 * directory, spawns weston and waits for its socket. Clients and the screenshot tool find the
 * compositor through that directory and the fixed socket name, handed over in their environment.
 * Logs and pictures go into the same temporary directory, and a failed start quotes the end of the
 * log.
 */
#include "Weston.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::SpawnOptions;

namespace {

constexpr const char* kSocket = "wl-test";

std::string SizeArg(const char* name, int value)
{
    return std::string("--") + name + "=" + std::to_string(value);
}

}  // namespace

// --idle-time=0: the screen would fade after 300 s and screenshots hang;
// --debug lets weston-screenshooter in.
std::unique_ptr<Weston> Weston::OnX11(int width, int height)
{
    std::unique_ptr<Weston> weston(new Weston);
    weston->fX = std::make_unique<Xvfb>(width, height);
    weston->Start({ "--backend=x11-backend.so", "--shell=desktop-shell.so", SizeArg("width", width),
                      SizeArg("height", height) },
        { { "DISPLAY", weston->fX->Display() } });
    return weston;
}

std::unique_ptr<Weston> Weston::Headless(int width, int height)
{
    std::unique_ptr<Weston> weston(new Weston);
    weston->Start(
        { "--backend=headless-backend.so", SizeArg("width", width), SizeArg("height", height) },
        {});
    return weston;
}

void Weston::Start(const std::vector<std::string>& backendArgs,
    const std::map<std::string, std::string>& env)
{
    fs::create_directories(fDir.File("runtime"));
    // Replaces whatever mode the umask left with 0700, the mode an XDG runtime directory has to
    // have.
    fs::permissions(fDir.File("runtime"), fs::perms::owner_all);
    std::vector<std::string> argv { "weston" };
    argv.insert(argv.end(), backendArgs.begin(), backendArgs.end());
    argv.insert(argv.end(),
        { "--use-pixman", "--idle-time=0", "--debug", "--no-config",
            std::string("--socket=") + kSocket });
    SpawnOptions options;
    options.env = env;
    options.env["XDG_RUNTIME_DIR"] = fDir.File("runtime");
    // Without a DISPLAY from the caller, one inherited from the developer's session is removed, so
    // a headless weston cannot end up on that desktop.
    if (!env.count("DISPLAY"))
        options.unsetEnv = { "DISPLAY" };
    options.unsetEnv.push_back("WAYLAND_DISPLAY");
    options.stdoutPath = fDir.File("weston.log");
    options.stderrPath = fDir.File("weston.log");
    fProcess = ChildProcess(argv, options);
    const std::string socket = fDir.File("runtime/") + kSocket;
    // The wait also ends when the process dies, so a bad argument fails at once instead of after
    // 10 s. For that reason a true result is not yet success, and Running() is asked again below.
    const bool up = testsupport::WaitUntil(
        [&] {
            struct stat info;
            return !fProcess.Running()
                || (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode));
        },
        10s);
    if (!up || !fProcess.Running())
        throw std::runtime_error("weston did not come up:\n" + Log());
}

Weston::~Weston()
{
    // The body runs before the members are destroyed, so weston is stopped while its Xvfb and
    // runtime directory still exist.
    fProcess.Stop(SIGTERM, 3000ms);
}

void Weston::Stop()
{
    fProcess.Stop(SIGTERM, 3000ms);
}

std::map<std::string, std::string> Weston::ClientEnv() const
{
    return { { "WAYLAND_DISPLAY", kSocket }, { "XDG_RUNTIME_DIR", fDir.File("runtime") } };
}

// weston-screenshooter writes wayland-screenshot-<time>.png into its
// working directory, so it runs in a fresh directory of its own.
std::optional<Screenshot> Weston::Capture()
{
    const std::string dir = fDir.File("shot-" + std::to_string(++fCaptures));
    fs::create_directories(dir);
    SpawnOptions options;
    options.env = ClientEnv();
    options.unsetEnv = { "DISPLAY" };
    options.stdoutPath = fDir.File("screenshooter.log");
    options.stderrPath = fDir.File("screenshooter.log");
    // The path is passed as the script's $0, so it needs no quoting of its own. With exec the tool
    // takes over the shell's pid, which is the one being waited for.
    ChildProcess shooter({ "sh", "-c", "cd \"$0\" && exec weston-screenshooter", dir }, options);
    const auto status = shooter.Wait(10s);
    if (!status || ChildProcess::ExitCode(*status) != 0)
        return std::nullopt;
    std::optional<Screenshot> shot;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".png")
            shot = Screenshot::Load(entry.path().string());
    }
    fs::remove_all(dir);
    return shot;
}

std::string Weston::Log() const
{
    const std::string log
        = fs::exists(fDir.File("weston.log")) ? testsupport::ReadFile(fDir.File("weston.log")) : "";
    // A log of 5000 bytes comes back as "..." and its bytes from 2000 on.
    return log.size() > 3000 ? "..." + log.substr(log.size() - 3000) : log;
}

}  // namespace e2e
