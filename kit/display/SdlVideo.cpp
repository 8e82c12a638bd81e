#include "SdlVideo.h"

#include "DisplaySettings.h"
#include "WaylandSeat.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) other headers may use.
#include <X11/Xlib.h>

namespace kit::display {

namespace {

// Every driver that shows something, in SDL's own order. SDL's offscreen,
// dummy and evdev drivers come after these and show nothing anywhere.
constexpr std::string_view kShowingDrivers[] = { "x11", "wayland", "KMSDRM" };

bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && SDL_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One driver name or a comma-separated list.
std::vector<std::string> DriverList(std::string_view list)
{
    std::vector<std::string> drivers;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (comma != 0)
            drivers.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return drivers;
}

// $SDL_VIDEODRIVER
std::vector<std::string> UserDrivers()
{
    const char* named = std::getenv("SDL_VIDEODRIVER");
    return DriverList(IsSet(named) ? named : "");
}

bool Contains(const std::vector<std::string>& drivers, std::string_view driver)
{
    return std::any_of(drivers.begin(), drivers.end(),
        [&](const std::string& d) { return SameName(d, driver); });
}

void Remove(std::vector<std::string>* drivers, std::string_view driver)
{
    std::erase_if(*drivers, [&](const std::string& d) { return SameName(d, driver); });
}

std::string Joined(const std::vector<std::string>& drivers)
{
    std::string list;
    for (const std::string& driver : drivers)
        list += (list.empty() ? "" : ",") + driver;
    return list;
}

std::string SdlVersion()
{
    SDL_version version;
    SDL_GetVersion(&version);
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "."
        + std::to_string(version.patch);
}

// Releases before 2.30 dereference the seat's input state during their
// video set-up whether or not a seat exists.
bool SdlNeedsWaylandSeat()
{
    SDL_version version;
    SDL_GetVersion(&version);
    return SDL_VERSIONNUM(version.major, version.minor, version.patch) < SDL_VERSIONNUM(2, 30, 0);
}

// libwayland finds a relative socket name only under $XDG_RUNTIME_DIR, and
// says so on stderr each time it is asked without one.
bool WaylandSocketCanBeFound()
{
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    return (IsSet(socket) && socket[0] == '/') || IsSet(std::getenv("XDG_RUNTIME_DIR"));
}

// The choice of fallback is said once per process, though SDL is started
// twice (the screen's size, then the window).
void SayOnce(const std::string& line)
{
    static std::once_flag said;
    std::call_once(said,
        [&] { std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str()); });
}

// Wayland is left out where nothing answers (so SDL does not ask again)
// and where this SDL would crash on a compositor without a seat: then X11
// is used instead when it may be and $DISPLAY is set, else start-up ends.
bool DropUnusableWayland(std::vector<std::string>* drivers, bool userChose, std::string* error)
{
    const WaylandSeat seat
        = WaylandSocketCanBeFound() ? ProbeWaylandSeat() : WaylandSeat::kNoCompositor;
    if (seat == WaylandSeat::kNoCompositor && !userChose)
        Remove(drivers, "wayland");
    if (seat != WaylandSeat::kMissing || !SdlNeedsWaylandSeat())
        return true;
    Remove(drivers, "wayland");
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    const std::string problem = std::string("the Wayland compositor at ")
        + (IsSet(socket) ? socket : "wayland-0") + " offers no input seat, which SDL "
        + SdlVersion() + " needs";
    const char* display = std::getenv("DISPLAY");
    if (Contains(*drivers, "x11") && IsSet(display)) {
        SayOnce(problem + "; using X11 on " + display + " instead");
        return true;
    }
    *error = problem;
    return false;
}

// The value for SDL's driver hint: the user's $SDL_VIDEODRIVER, else
// every driver that shows something, less an unusable Wayland.
bool ChooseDrivers(std::string* hint, std::string* error)
{
    const bool userChose = !UserDrivers().empty();
    std::vector<std::string> drivers(std::begin(kShowingDrivers), std::end(kShowingDrivers));
    if (userChose)
        drivers = UserDrivers();
    if (Contains(drivers, "wayland") && !DropUnusableWayland(&drivers, userChose, error))
        return false;
    *hint = Joined(drivers);
    return true;
}

// On a text console SDL turns the console's keyboard off for as long as it
// runs (and, with its signal handlers off, for good after a crash); the
// front end is worked from the remote, so the console the hidden window
// gives back keeps its keyboard. SDL reads this from the environment only;
// the user's own value stands.
void KeepConsoleKeyboard(const std::string& drivers)
{
    static std::once_flag set;
    if (Contains(DriverList(drivers), "KMSDRM"))
        std::call_once(set, [] { setenv("SDL_INPUT_LINUX_KEEP_KBD", "1", 0); });
}

void SetHintsBeforeStart(const std::string& drivers)
{
    KeepConsoleKeyboard(drivers);
    // Overrides $SDL_VIDEODRIVER, which the list was made from.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A borderless window needs no decorations; libdecor would only log
    // that it found no plugins.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
}

// Xlib's own handler prints its line and exits, leaving the socket behind.
// libX11 is loaded once, so this handler is the one SDL's connection uses.
int XServerGone(Display* display)
{
    const int error = errno;
    std::string message = std::string("lost the X display ") + XDisplayString(display);
    if (error != 0 && error != EAGAIN)
        message += std::string(" (") + std::strerror(error) + ")";
    ExitWithMessage(message + ": the X server went away; start it again once it is back");
    return 0;
}

void EndWithOneLineWhenXGoes()
{
    XSetIOErrorHandler(XServerGone);
}

// Read when the first window surface is made. On x11 "0" gives the X
// server's shared-memory framebuffer, far cheaper than a software GL
// renderer; on every other driver it would leave no window surface at all.
void SetHintsForDriver()
{
    if (SdlDriverIsX11()) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        EndWithOneLineWhenXGoes();
    }
}

}  // namespace

bool StartSdlVideo(std::string* error)
{
    std::string drivers;
    if (!ChooseDrivers(&drivers, error))
        return false;
    SetHintsBeforeStart(drivers);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // SDL says only "kmsdrm not available" when it cannot have the screen.
        const bool consoleOnly = SameName(drivers, "KMSDRM");
        *error = consoleOnly
            ? std::string("cannot open the screen on /dev/dri/card* for sdl: ") + SDL_GetError()
                + " (is the user in the video group, and does no desktop or display server"
                  " hold the screen?)"
            : std::string("cannot open a display for sdl (is DISPLAY or WAYLAND_DISPLAY right?): ")
                + SDL_GetError();
        StopSdlVideo();
        return false;
    }
    SetHintsForDriver();
    return true;
}

void StopSdlVideo()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

std::string SdlDriverName()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "";
}

bool SdlDriverIsX11()
{
    return SameName(SdlDriverName(), "x11");
}

}  // namespace kit::display
