/*
 * Answers reads from fMirror and turns each command into an MpdCommand that fSession carries out
 * on the MPD thread. Commands consult the mirror first, so without a connection they fail at once
 * instead of waiting out fCommandLimit. RunAndWait is the one place where the application thread
 * blocks.
 */
#include "MpdPlayer.h"

#include "CommandWait.h"

namespace player {

MpdPlayer::MpdPlayer(MpdAddress address, const Options& options)
    : fCommandLimit(options.commandLimit), fSession(std::move(address), fMirror, options.timing)
{
}

status_t MpdPlayer::Count(int32* count) const
{
    return fMirror.Count(count);
}

status_t MpdPlayer::Title(int32 index, std::string* title) const
{
    return fMirror.Title(index, title);
}

status_t MpdPlayer::CurrentTitle(std::string* title) const
{
    return fMirror.CurrentTitle(title);
}

bool MpdPlayer::SourceAway(std::string* line) const
{
    return fMirror.AwayLine(line);
}

status_t MpdPlayer::Play(int32 index)
{
    // The mirror answers an impossible index without asking MPD; MPD still
    // has the last word when its queue moved meanwhile.
    int32 count = 0;
    if (const status_t status = fMirror.Count(&count); status != B_OK)
        return status;
    if (index < 0 || index >= count)
        return B_BAD_INDEX;
    return RunAndWait({ MpdCommand::Kind::PlayPosition, index, Transport::Play });
}

status_t MpdPlayer::RemoveCurrent()
{
    if (!fMirror.Connected())
        return B_NO_INIT;
    return RunAndWait({ MpdCommand::Kind::RemoveCurrent, 0, Transport::Play });
}

status_t MpdPlayer::Command(Transport command)
{
    if (!fMirror.Connected())
        return B_NO_INIT;
    return RunAndWait({ MpdCommand::Kind::Transport, 0, command });
}

status_t MpdPlayer::Toggle()
{
    if (!fMirror.Connected())
        return B_NO_INIT;
    MpdCommand command;
    command.kind = MpdCommand::Kind::Toggle;
    return RunAndWait(command);
}

status_t MpdPlayer::Volume(VolumeChange change, int32 set, int32* level)
{
    // This return leaves *level untouched; past it, *level is written whatever the status.
    if (!fMirror.Connected())
        return B_NO_INIT;
    MpdCommand command;
    command.kind = MpdCommand::Kind::Volume;
    command.volume = change;
    command.position = set;
    // Both threads hold the level, so a late write after a timeout still lands in live memory. It
    // starts at -1, which is also the value for a missing mixer; the status tells a timeout or
    // refusal from that.
    command.level = std::make_shared<std::atomic<int32>>(-1);
    const status_t status = RunAndWait(command);
    *level = command.level->load();
    return status;
}

status_t MpdPlayer::RunAndWait(const MpdCommand& command)
{
    // The outcome comes from a promise, so dropping the future after a timeout or cancel doesn't
    // block, and the command isn't withdrawn.
    std::future<status_t> outcome = fSession.Submit(command);
    return WaitForCommand(outcome, fCommandLimit);
}

}  // namespace player
