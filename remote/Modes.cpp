#include "Modes.h"

#include "CecSource.h"
#include "EvdevSource.h"
#include "FrontEndLink.h"
#include "KeyRouter.h"
#include "LircSource.h"
#include "PlayerLink.h"
#include "RawTerminal.h"
#include "Say.h"
#include "SignalSource.h"
#include "SourceLoop.h"
#include "TerminalSource.h"

#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace remote {

namespace {

// What every long-running mode shares: the stop signals read as events, one
// loop, and the repeat filter and link in front of the front end.
// makeSource gets the loop and the key sink and returns its started source,
// or nullptr once it has said on stderr why it could not start.
template <typename MakeSource>
int RunSource(SourceTraits traits, MakeSource makeSource)
{
    SignalSource::BlockStopSignals();
    SourceLoop loop;
    SignalSource signals(loop);
    if (!signals.IsValid()) {
        fprintf(stderr, "quorvant-remote: cannot watch for stop signals: %s\n", strerror(errno));
        return 1;
    }
    FrontEndLink link(kStreamReceiptTimeout);
    PlayerLink player;
    KeyRouter router(link, player, traits);
    const std::unique_ptr<EventSource> source = makeSource(loop, router);
    if (!source)
        return 1;
    link.AnnounceIfAbsent();
    loop.Add(signals);
    loop.Add(*source);
    loop.Add(router);
    return loop.Run();
}

// The source once started, or nullptr once it said why it cannot be.
std::unique_ptr<EventSource> Started(std::unique_ptr<ReconnectingSource> source)
{
    if (const int error = source->Start(system_time()); error != 0) {
        Say(source->Refusal(error));
        return nullptr;
    }
    return source;
}

}  // namespace

namespace {

// 0, or 1 once the failure is said.
int SendKeyOnce(const BMessenger& messenger, RemoteKey key)
{
    const status_t status = SendKey(messenger, key, kSendReceiptTimeout);
    if (status == B_OK)
        return 0;
    // A runtime directory nobody may use says which and why; a missing one
    // only means nothing has started yet.
    const std::string directory
        = status == B_PERMISSION_DENIED ? kit::RuntimeDirectoryProblem() : std::string();
    if (!directory.empty()) {
        fprintf(stderr, "quorvant-remote: cannot send '%s': %s\n",
            std::string(KeyName(key)).c_str(), directory.c_str());
    } else if (status == B_BAD_PORT_ID) {
        fprintf(stderr, "quorvant-remote: the front end (%s) is not running\n",
            quorvant::kFrontEndSignature);
    } else if (status == B_TIMED_OUT) {
        fprintf(stderr,
            "quorvant-remote: the front end did not take '%s' within %d s "
            "(it may be stuck)\n",
            std::string(KeyName(key)).c_str(), int(kSendReceiptTimeout / 1000000));
    } else {
        fprintf(stderr, "quorvant-remote: the front end did not take '%s' (%s)\n",
            std::string(KeyName(key)).c_str(), StatusText(status).c_str());
    }
    return 1;
}

int SendCommandOnce(const BMessenger& messenger, const PlayerCommand& command)
{
    int32 level = -1;
    const status_t status = SendPlayerCommand(messenger, command, &level);
    if (status == B_OK)
        return 0;
    const std::string directory
        = status == B_PERMISSION_DENIED ? kit::RuntimeDirectoryProblem() : std::string();
    if (!directory.empty()) {
        fprintf(stderr, "quorvant-remote: cannot send '%s': %s\n", CommandName(command).c_str(),
            directory.c_str());
    } else if (status == B_BAD_PORT_ID) {
        fprintf(stderr, "quorvant-remote: the player (%s) is not running\n",
            quorvant::kPlayerSignature);
    } else {
        fprintf(stderr, "quorvant-remote: the player did not take '%s' (%s)\n",
            CommandName(command).c_str(), PlayerRefusalText(status).c_str());
    }
    return 1;
}

}  // namespace

int RunSend(const SendCommand& command)
{
    signal(SIGPIPE, SIG_IGN);
    const BMessenger frontEnd(quorvant::kFrontEndSignature);
    const BMessenger player(quorvant::kPlayerSignature);
    for (const RemoteAction& action : command.actions) {
        const auto* key = std::get_if<RemoteKey>(&action);
        const int code = key != nullptr ? SendKeyOnce(frontEnd, *key)
                                        : SendCommandOnce(player, std::get<PlayerCommand>(action));
        if (code != 0)
            return code;
    }
    return 0;
}

int RunTerminal(const TerminalCommand& /*command*/)
{
    if (!isatty(STDIN_FILENO)) {
        fprintf(stderr,
            "quorvant-remote: tty reads keys from a terminal, and standard input "
            "is not one (use 'quorvant-remote send KEY...' from scripts)\n");
        return 1;
    }
    // Before the terminal goes raw, so no stop signal can leave it that way.
    SignalSource::BlockStopSignals();
    const RawTerminal raw(STDIN_FILENO);
    if (!raw.IsRaw()) {
        fprintf(stderr, "quorvant-remote: cannot set up the terminal: %s\n", strerror(errno));
        return 1;
    }
    fprintf(stderr,
        "quorvant-remote: Up/Down: arrow keys or k/j, OK: Enter, Cancel: Esc or Backspace; "
        "player: space play/pause, > next, < previous, + and - volume, s stop; q: quit\n");
    return RunSource({}, [](SourceLoop& loop, KeySink& keys) {
        return std::make_unique<TerminalSource>(STDIN_FILENO, keys, loop);
    });
}

int RunLirc(const LircCommand& command, const Bindings& bindings)
{
    const SourceTraits traits { .skipFirstRepeat = true, .reportsRelease = false };
    return RunSource(traits, [&](SourceLoop&, KeySink& keys) {
        return Started(std::make_unique<LircSource>(command.socketPath, bindings, keys));
    });
}

int RunEvdev(const EvdevCommand& command, const Bindings& bindings)
{
    // The kernel starts repeating only after its delay: every repeat is a
    // held button.
    const SourceTraits evdev { .skipFirstRepeat = false, .reportsRelease = true };
    return RunSource(evdev, [&](SourceLoop&, KeySink& keys) {
        return Started(std::make_unique<EvdevSource>(command.device, command.grab, bindings, keys));
    });
}

int RunCec(const CecCommand& command)
{
    // A TV repeats a held button only after its own delay: every repeat
    // is a held button; its release names no button.
    const SourceTraits cec { .skipFirstRepeat = false, .reportsRelease = true };
    return RunSource(cec, [&](SourceLoop&, KeySink& keys) {
        return Started(std::make_unique<CecSource>(command.device, command.osdName, keys));
    });
}

}  // namespace remote
