/*
 * Supplies the table of media button steps and the rig that shows whether each one took effect.
 * The constructor starts MPD, then quorvant-player connected to it, and waits until the player
 * answers with the full queue. After a test has sent a button, WaitFor polls mpc status and
 * compares the state, song and volume parsed from its text with the step.
 */
#include "MediaKeyCases.h"

#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <linux/input-event-codes.h>

#include <cstdlib>

namespace remotetest {

using namespace std::chrono_literals;

// The rows must run in order from a stopped queue, as each outcome builds on the one before:
// KEY_MUTE takes 95 to 0, and the second KEY_MUTE brings 95 back. Neighbouring rows differ in
// state, song or volume, so a button that did nothing cannot pass on the previous row's result.
const std::vector<MediaStep>& MediaSteps()
{
    static const std::vector<MediaStep> steps = {
        { "KEY_PLAY", KEY_PLAY, "playing", 1, 100 },
        { "KEY_PAUSE", KEY_PAUSE, "paused", 1, 100 },
        { "KEY_PLAYPAUSE", KEY_PLAYPAUSE, "playing", 1, 100 },
        { "KEY_NEXTSONG", KEY_NEXTSONG, "playing", 2, 100 },
        { "KEY_PREVIOUSSONG", KEY_PREVIOUSSONG, "playing", 1, 100 },
        { "KEY_VOLUMEDOWN", KEY_VOLUMEDOWN, "playing", 1, 95 },
        { "KEY_MUTE", KEY_MUTE, "playing", 1, 0 },
        { "KEY_MUTE", KEY_MUTE, "playing", 1, 95 },
        { "KEY_VOLUMEUP", KEY_VOLUMEUP, "playing", 1, 100 },
        { "KEY_PLAYPAUSE", KEY_PLAYPAUSE, "paused", 1, 100 },
        { "KEY_STOP", KEY_STOP, "stopped", 0, 100 },
        { "KEY_PLAYPAUSE", KEY_PLAYPAUSE, "playing", 1, 100 },
        { "KEY_STOPCD", KEY_STOPCD, "stopped", 0, 100 },
    };
    return steps;
}

MediaPlayerRig::MediaPlayerRig(const testsupport::TempDir& dir, const std::string& mixer)
    : fUnavailable(playertest::MpdServer::Unavailable()), fPlayerErr(dir.File("player-mpd-err"))
{
    // Leaves fMpd empty, so WaitFor, which dereferences it, may be called only after Unavailable
    // and Problem have both been found empty.
    if (!fUnavailable.empty())
        return;
    playertest::MpdServer::Options options;
    options.secondsPerSong = 60;  // no song ends by itself while the table runs
    options.mixer = mixer;
    fMpd.emplace(playertest::StandardSongs(), options);
    if (!fMpd->Start(&fProblem))
        return;
    testsupport::SpawnOptions spawn;
    // Kept in a file so that both failure messages can quote what the player printed.
    spawn.stderrPath = fPlayerErr;
    fPlayer = testsupport::ChildProcess(
        { testsupport::BinaryPath("quorvant-player"), "--mpd", fMpd->Socket() }, spawn);
    // Serving, and mirroring MPD's queue: it takes commands from then on.
    const bool ready = testsupport::WaitUntil(
        [] {
            // A reply alone is not enough: the player may answer before it has the queue, so the
            // count must reach the five queued songs. Send and reply may each take half a second
            // per try.
            BMessage request = quorvant::CountEntriesRequest();
            BMessage reply;
            return BMessenger(quorvant::kPlayerSignature)
                       .SendMessage(&request, &reply, 500000, 500000)
                == B_OK
                && quorvant::EntryCountOf(reply) == 5;
        },
        10s);
    if (!ready)
        fProblem = "quorvant-player --mpd did not come up: " + testsupport::ReadFile(fPlayerErr);
}

namespace {

// The number after marker in text ("volume: 95%" -> 95), or -1.
int NumberAfter(const std::string& text, const std::string& marker)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return -1;
    const char* digits = text.c_str() + at + marker.size();
    while (*digits == ' ')
        digits++;
    char* end = nullptr;
    const long value = std::strtol(digits, &end, 10);
    // No digits, as in "volume: n/a", gives -1, which matches no step.
    return end == digits ? -1 : int(value);
}

// mpc status: "[playing] #2/5 ..." or "[paused] ..." on its second line
// while there is a current song; no such line when stopped.
std::string StateOf(const std::string& status)
{
    // The brackets keep a song title that contains the word "playing" from being taken for the
    // state.
    for (const char* state : { "playing", "paused" }) {
        if (status.find(std::string("[") + state + "]") != std::string::npos)
            return state;
    }
    return "stopped";
}

}  // namespace

testing::AssertionResult MediaPlayerRig::WaitFor(const MediaStep& step)
{
    std::string status;
    const bool seen = testsupport::WaitUntil(
        [&] {
            // Only the latest output is kept, for parsing and for the failure message.
            status.clear();
            if (fMpd->Mpc({ "status" }, &status) != 0)
                return false;
            // For "[playing] #2/5" the number after " #" is 2, since parsing stops at the slash. A
            // stopped status has no such number, which is why song 0 skips that check.
            return StateOf(status) == step.state
                && (step.song == 0 || NumberAfter(status, " #") == step.song)
                && NumberAfter(status, "volume:") == step.volume;
        },
        5s);
    if (seen)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << step.button << ": MPD never showed " << step.state << " #" << step.song << " at volume "
        << step.volume << "; mpc status said:\n"
        << status << "player:\n"
        << testsupport::ReadFile(fPlayerErr);
}

}  // namespace remotetest
