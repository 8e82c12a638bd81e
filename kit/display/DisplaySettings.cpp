/*
 * Turns the process environment into display settings, finds the screen size and makes a window's
 * backend. Raw variables are gathered first and then parsed without further environment reads, so
 * parsing depends only on the struct it is given. The OrExit functions end the process on a bad
 * value, so their callers need no error path. The environment is read again on each call, while
 * the SDL screen size and the startup line on stderr are each produced once per process.
 */
#include "DisplaySettings.h"

#include "DisplayBackend.h"
#include "SdlVideo.h"

#include <Application.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace kit::display {

namespace {

constexpr int32 kMaxScreenSide = 16384;

// A variable that is set but empty counts as unset, so the defaults apply to it.
bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

// One side of WIDTHxHEIGHT: digits only, 1 to kMaxScreenSide.
bool ParseSide(std::string_view text, int32* side)
{
    // Five characters are enough for 16384 and far too few to overflow int32; the leading-zero
    // test also refuses "0" and "0800".
    if (text.empty() || text.size() > 5 || text[0] == '0')
        return false;
    int32 value = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit without failing, so "10a" is caught only by
    // comparing end with the end of the text.
    if (status != std::errc() || end != text.data() + text.size())
        return false;
    // from_chars accepts a minus sign, so "-5" gets this far and is refused here.
    if (value < 1 || value > kMaxScreenSide)
        return false;
    *side = value;
    return true;
}

bool ParseScreen(std::string_view text, int32* width, int32* height)
{
    // Splits at the first 'x': "1920x1080" gives 1920 and 1080, while "1x2x3" leaves "2x3" for the
    // height, which ParseSide refuses. The width may already be written when the height fails.
    const size_t cross = text.find('x');
    return cross != std::string_view::npos && ParseSide(text.substr(0, cross), width)
        && ParseSide(text.substr(cross + 1), height);
}

// Once per process, when the first window has its display: which backend,
// which SDL driver, how big the screen is.
void SayWhichDisplay(const DisplaySettings& settings)
{
    static std::once_flag said;
    std::call_once(said, [&] {
        const ScreenSize screen = ScreenSizeOrExit();
        const std::string backend = settings.kind == BackendKind::kSdl
            ? "sdl (SDL driver " + SdlDriverName() + ")"
            : "headless";
        std::fprintf(stderr, "%s: display %s, screen %dx%d\n", program_invocation_short_name,
            backend.c_str(), int(screen.width), int(screen.height));
    });
}

}  // namespace

// The pointers belong to the environment and are not copied, so parse them before anything changes
// those variables.
DisplayEnvironment CurrentEnvironment()
{
    DisplayEnvironment environment;
    environment.display = getenv("QUORVANT_DISPLAY");
    environment.screen = getenv("QUORVANT_SCREEN");
    environment.snapshot = getenv("QUORVANT_SNAPSHOT");
    environment.haveDisplayServer = IsSet(getenv("DISPLAY")) || IsSet(getenv("WAYLAND_DISPLAY"));
    return environment;
}

bool ParseDisplaySettings(const DisplayEnvironment& environment, DisplaySettings* settings,
    std::string* error)
{
    // Filled locally and copied out only at the end, so a failure leaves the caller's settings
    // untouched, even after a half-parsed screen size.
    DisplaySettings parsed;
    if (!IsSet(environment.display))
        parsed.kind = environment.haveDisplayServer ? BackendKind::kSdl : BackendKind::kHeadless;
    else if (std::strcmp(environment.display, "sdl") == 0)
        parsed.kind = BackendKind::kSdl;
    else if (std::strcmp(environment.display, "headless") == 0)
        parsed.kind = BackendKind::kHeadless;
    else {
        *error = std::string("QUORVANT_DISPLAY must be \"sdl\" or \"headless\", not \"")
            + environment.display + "\"";
        return false;
    }
    if (IsSet(environment.screen)
        && !ParseScreen(environment.screen, &parsed.screenWidth, &parsed.screenHeight)) {
        *error = std::string("QUORVANT_SCREEN must be WIDTHxHEIGHT (1 to ")
            + std::to_string(kMaxScreenSide) + " pixels each, like 1920x1080), not \""
            + environment.screen + "\"";
        return false;
    }
    if (IsSet(environment.snapshot))
        parsed.snapshotPath = environment.snapshot;
    *settings = parsed;
    return true;
}

void ExitWithMessage(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
    // _exit, not exit: this may run on a window thread while others still
    // use the objects exit would destroy. The socket goes first, so senders
    // learn at once that nobody serves it.
    kit::RemoveApplicationSocket();
    // _exit does not flush stdio, so buffered output would be lost without this.
    std::fflush(nullptr);
    _exit(1);
}

DisplaySettings SettingsOrExit()
{
    DisplaySettings settings;
    std::string error;
    if (!ParseDisplaySettings(CurrentEnvironment(), &settings, &error))
        ExitWithMessage(error);
    return settings;
}

ScreenSize ScreenSizeOrExit()
{
    const DisplaySettings settings = SettingsOrExit();
    if (settings.kind == BackendKind::kHeadless)
        return { settings.screenWidth, settings.screenHeight };

    // The display's size does not change under a running program; asking
    // SDL costs a connection to the display, so it is asked once.
    static std::once_flag once;
    static int32 width = 0;
    static int32 height = 0;
    static std::string error;
    std::call_once(once, [] {
        // A failed query is remembered as 0x0 along with its error; zeroing both sides discards a
        // partly filled result.
        if (!QuerySdlScreenSize(&width, &height, &error))
            width = height = 0;
    });
    if (width <= 0 || height <= 0)
        ExitWithMessage(error);
    return { width, height };
}

std::unique_ptr<DisplayBackend> MakeBackend(const DisplaySettings& settings, const PixelRect& frame,
    const std::string& title, std::string* error)
{
    std::unique_ptr<DisplayBackend> backend = settings.kind == BackendKind::kSdl
        ? MakeSdlDisplay(frame, title, error)
        : MakeHeadlessDisplay(settings, frame, error);
    // Announced only after success, so a failed attempt does not use up the one-time line.
    if (backend != nullptr)
        SayWhichDisplay(settings);
    return backend;
}

}  // namespace kit::display
