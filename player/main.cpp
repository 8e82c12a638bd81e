// quorvant-player: answers the front end's player requests from a built-in
// demo playlist, a playlist file, an MPD server or a media player on the
// D-Bus session bus.
#include "DemoPlayer.h"
#include "DemoTitles.h"
#include "MpdPlayer.h"
#include "MprisBus.h"
#include "MprisPlayer.h"
#include "PlayerApp.h"
#include "PlayerOptions.h"
#include "PlayerSettings.h"
#include "PlaylistFile.h"
#include "PlaylistPlayer.h"

#include <OneLine.h>
#include <QuorvantVersion.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Kept apart from kExitCannotStart so that a calling script can tell a mistake on the command line
// from a source or application that would not start.
constexpr int kExitBadOptions = 2;
constexpr int kExitCannotStart = 1;

// MPD_TIMEOUT bounds every call to MPD, as for libmpdclient's clients.
player::MpdPlayer::Options MpdOptions()
{
    player::MpdPlayer::Options options;
    const char* timeout = std::getenv("MPD_TIMEOUT");
    // Unset and empty both keep the default without a message. The text below prints callTimeoutMs
    // after the parse has failed, so it relies on a failed parse leaving that value alone.
    if (timeout != nullptr && timeout[0] != '\0'
        && player::ParseMpdTimeout(timeout, &options.timing.callTimeoutMs) != B_OK) {
        std::fprintf(stderr,
            "quorvant-player: ignoring MPD_TIMEOUT=%s (not a whole number of "
            "seconds from 1 to 86400); each call to MPD may take %u s\n",
            timeout, options.timing.callTimeoutMs / 1000);
    }
    return options;
}

// Takes playlist and bus by value and hands each on to the one source that uses it; for the other
// sources they arrive empty and are dropped.
std::unique_ptr<player::PlayerBackend> MakeBackend(const player::PlayerOptions& options,
    std::vector<std::string> playlist, player::BusPointer bus)
{
    using Source = player::PlayerOptions::Source;
    switch (options.source) {
    case Source::Demo:
        return std::make_unique<player::DemoPlayer>(player::DemoTitles(), options.advancePeriod);
    case Source::Playlist:
        // The path goes along with the titles already read, because the player keeps checking that
        // file.
        return std::make_unique<player::PlaylistPlayer>(options.playlistPath, std::move(playlist),
            options.advancePeriod);
    case Source::Mpd:
        // An address from the options wins; the environment is consulted only when there is none.
        return std::make_unique<player::MpdPlayer>(
            options.mpdAddress ? *options.mpdAddress : player::MpdAddress::FromEnvironment(),
            MpdOptions());
    case Source::Mpris:
        return std::make_unique<player::MprisPlayer>(std::move(bus), options.mprisName,
            player::MprisPlayer::Options());
    }
    // Reached only if source holds none of the listed values. The switch has no default, so a
    // compiler can warn when a new source is left out.
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    // Skips the program name. The views point into argv, which lasts as long as main does.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    player::PlayerOptions options;
    std::string problem;
    if (player::ResolveOptions(arguments, &options, &problem) != B_OK) {
        std::fprintf(stderr, "quorvant-player: %s\n", kit::OneLine(problem).c_str());
        return kExitBadOptions;
    }
    // Help and version are answered before any source is opened, so they work without a readable
    // playlist or a session bus. With both set, help wins.
    if (options.help) {
        std::fputs(player::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("quorvant-player %s\n", quorvant::kVersion);
        return 0;
    }
    // The playlist is read before the signature is taken, so a bad file
    // never leaves a half-started player behind.
    std::vector<std::string> titles;
    if (options.source == player::PlayerOptions::Source::Playlist) {
        std::string reason;
        if (player::LoadPlaylistFile(options.playlistPath, &titles, &reason) != B_OK) {
            std::fprintf(stderr, "quorvant-player: cannot read playlist %s: %s\n",
                options.playlistPath.c_str(), reason.c_str());
            return kExitCannotStart;
        }
    }
    // Likewise the session bus: without one there is nothing to mirror.
    player::BusPointer bus;
    if (options.source == player::PlayerOptions::Source::Mpris) {
        std::string why;
        if (player::OpenSessionBus(&bus, &why) != B_OK) {
            std::fprintf(stderr, "quorvant-player: --mpris: %s\n", why.c_str());
            return kExitCannotStart;
        }
    }
    // The constructor reports through this variable, so it has to be checked before the
    // application is given a backend or run.
    status_t status = B_OK;
    player::PlayerApp app(&status);
    if (status != B_OK) {
        std::fprintf(stderr, "quorvant-player: %s\n", app.StartProblem());
        return kExitCannotStart;
    }
    // The backend is made only once the application has started, and is handed over before Run so
    // that it is in place when requests are handled. Ownership passes to app; titles and bus are
    // moved from and must not be used after this.
    app.SetBackend(MakeBackend(options, std::move(titles), std::move(bus)));
    app.Run();
    return 0;
}
