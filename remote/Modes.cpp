#include "Modes.h"

#include "EventLoop.h"
#include "EvdevSource.h"
#include "FrontEndLink.h"
#include "KeyRouter.h"
#include "LircSource.h"
#include "RawTerminal.h"
#include "SignalSource.h"
#include "TerminalSource.h"

#include <Messenger.h>
#include <QuorvantProtocol.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace remote {

int RunSend(const SendCommand& command)
{
    signal(SIGPIPE, SIG_IGN);
    const BMessenger messenger(quorvant::kFrontEndSignature);
    for (RemoteKey key : command.keys) {
        const status_t status = SendKey(messenger, key);
        if (status == B_BAD_PORT_ID) {
            fprintf(stderr, "quorvant-remote: the front end (%s) is not running\n",
                quorvant::kFrontEndSignature);
            return 1;
        }
        if (status != B_OK) {
            fprintf(stderr, "quorvant-remote: cannot send '%s' to the front end (%s)\n",
                std::string(KeyName(key)).c_str(), StatusText(status).c_str());
            return 1;
        }
    }
    return 0;
}

int RunTerminal(const TerminalCommand& /*command*/)
{
    if (!isatty(STDIN_FILENO)) {
        fprintf(stderr, "quorvant-remote: tty reads keys from a terminal, and standard input "
            "is not one (use 'quorvant-remote send KEY...' from scripts)\n");
        return 1;
    }
    SignalSource::BlockStopSignals();
    EventLoop loop;
    SignalSource signals(loop);
    const RawTerminal raw(STDIN_FILENO);
    if (!raw.IsRaw() || !signals.IsValid()) {
        fprintf(stderr, "quorvant-remote: cannot set up the terminal: %s\n", strerror(errno));
        return 1;
    }
    fprintf(stderr, "quorvant-remote: Up/Down: arrow keys or k/j, OK: Enter, "
        "Cancel: Esc or Backspace, q: quit\n");

    FrontEndLink link;
    link.AnnounceIfAbsent();
    KeyRouter router(link, false);
    TerminalSource terminal(STDIN_FILENO, router, loop);
    loop.Add(signals);
    loop.Add(terminal);
    return loop.Run();
}

int RunLirc(const LircCommand& command)
{
    SignalSource::BlockStopSignals();
    EventLoop loop;
    SignalSource signals(loop);
    FrontEndLink link;
    link.AnnounceIfAbsent();
    // lircd's first repeat often comes right after the press.
    KeyRouter router(link, true);
    LircSource lirc(command.socketPath, router);
    if (lirc.Start(system_time()) != B_OK) {
        fprintf(stderr, "quorvant-remote: '%s' cannot be a socket path\n",
            command.socketPath.c_str());
        return 1;
    }
    loop.Add(signals);
    loop.Add(lirc);
    return loop.Run();
}

int RunEvdev(const EvdevCommand& command)
{
    SignalSource::BlockStopSignals();
    EventLoop loop;
    SignalSource signals(loop);
    FrontEndLink link;
    link.AnnounceIfAbsent();
    // The kernel starts repeating only after its delay: every repeat is a
    // held button.
    KeyRouter router(link, false);
    EvdevSource device(command.device, command.grab, router, loop);
    if (const int error = device.Start(system_time()); error != 0) {
        fprintf(stderr, "quorvant-remote: cannot read %s: %s\n", command.device.c_str(),
            strerror(error));
        return 1;
    }
    loop.Add(signals);
    loop.Add(device);
    return loop.Run();
}

}  // namespace remote
