/*
 * Reads and commands take separate paths here. Counts, titles and SourceAway come straight from
 * fMirror, while each command becomes an MpdCommand that RunAndWait submits to fSession and waits
 * on for up to fCommandLimit.
 */
#include "MprisPlayer.h"

#include "CommandWait.h"

namespace player {

MprisPlayer::MprisPlayer(BusPointer bus, std::string name, const Options& options,
    MprisSession::Sink report)
    : fCommandLimit(options.commandLimit),
      fSession(std::move(bus), std::move(name), fMirror, options.timing, std::move(report))
{
}

status_t MprisPlayer::Count(int32* count) const
{
    return fMirror.Count(count);
}

status_t MprisPlayer::Title(int32 index, std::string* title) const
{
    return fMirror.Title(index, title);
}

status_t MprisPlayer::CurrentTitle(std::string* title) const
{
    return fMirror.CurrentTitle(title);
}

status_t MprisPlayer::Play(int32 index)
{
    return RunAndWait({ MpdCommand::Kind::PlayPosition, index, Transport::Play });
}

status_t MprisPlayer::RemoveCurrent()
{
    return RunAndWait({ MpdCommand::Kind::RemoveCurrent, 0, Transport::Play });
}

status_t MprisPlayer::Command(Transport command)
{
    return RunAndWait({ MpdCommand::Kind::Transport, 0, command });
}

status_t MprisPlayer::Toggle()
{
    MpdCommand command;
    command.kind = MpdCommand::Kind::Toggle;
    return RunAndWait(command);
}

status_t MprisPlayer::Volume(VolumeChange change, int32 set, int32* level)
{
    MpdCommand command;
    command.kind = MpdCommand::Kind::Volume;
    command.volume = change;
    command.position = set;
    // The command copied into the session's queue shares this atomic, so the session thread can
    // still write to it after a wait that timed out here has returned. A level of -1 means that no
    // value was stored.
    command.level = std::make_shared<std::atomic<int32>>(-1);
    const status_t status = RunAndWait(command);
    *level = command.level->load();
    return status;
}

bool MprisPlayer::SourceAway(std::string* line) const
{
    return fMirror.AwayLine(line);
}

status_t MprisPlayer::RunAndWait(const MpdCommand& command)
{
    // With no player present the command is refused before it is queued, so the caller does not
    // spend fCommandLimit waiting.
    if (!fMirror.Present())
        return B_NO_INIT;
    std::future<status_t> outcome = fSession.Submit(command);
    return WaitForCommand(outcome, fCommandLimit);
}

}  // namespace player
