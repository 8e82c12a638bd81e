/*
 * Turns decoded player replies and signals into rows to show, and commands into method calls.
 * PlayerProperties, Signal and TracksRead update the state, the first two returning Wants for what
 * has to be read again. Titles are fetched in a loop: NextSlice hands out ids, and SliceAnswered
 * stores the answer, gives the ids back or splits them for a later NextSlice. Rows then rebuilds
 * fRows, the snapshot that CurrentRow and Resolve look into, so it must run before either sees a
 * changed list. With no track list, the current track is the only row.
 */
#include "MprisModel.h"

#include "MprisTitle.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace player {

namespace {

const MprisValue* Argument(const MprisValue& arguments, size_t index)
{
    return index < arguments.items.size() ? &arguments.items[index].Unwrapped() : nullptr;
}

// A missing key and a value that is not a boolean both count as false.
bool Flag(const MprisValue& properties, const char* key)
{
    const MprisValue* value = properties.Find(key);
    return value != nullptr && value->kind == MprisValue::Kind::Boolean && value->boolean;
}

bool IsTrackListInterface(std::string_view interface)
{
    // VLC names the interface without its "org.mpris." prefix.
    return interface == mpris::kTrackList || interface == "MediaPlayer2.TrackList";
}

// Whether a metadata dictionary describes a track at all.
bool HasTrack(const MprisValue& metadata)
{
    return !MprisTrackId(metadata).empty() || metadata.Find("xesam:title") != nullptr
        || metadata.Find("xesam:url") != nullptr;
}

}  // namespace

void MprisModel::SetTrackList(bool has)
{
    // Being told the same thing again must not throw away the rows and titles already read.
    if (fTrackList == has)
        return;
    fTrackList = has;
    fQueue.Clear();
    fSplitSlices.clear();
    // Makes Rows build the single current-track row afresh once the list is gone.
    fCurrentChanged = true;
}

MprisModel::Wants MprisModel::PlayerProperties(const MprisValue& properties)
{
    Wants wants;
    // PropertiesChanged carries only what changed, so an absent key leaves its flag alone: an
    // update with just CanPause keeps the earlier CanPlay.
    const auto update = [&](const char* key, bool* flag) {
        if (properties.Find(key) != nullptr)
            *flag = Flag(properties, key);
    };
    update("CanControl", &fCan.control);
    update("CanGoPrevious", &fCan.previous);
    update("CanPlay", &fCan.play);
    update("CanPause", &fCan.pause);
    update("CanGoNext", &fCan.next);
    if (const MprisValue* volume = properties.Find("Volume"); volume != nullptr
        && volume->kind == MprisValue::Kind::Real && std::isfinite(volume->real)) {
        // MPRIS volumes run from 0.0 up, 1.0 being the player's full level.
        fHasVolume = true;
        // The finiteness test has to come first, since clamp passes a NaN through and lround has
        // no defined result for it. 0.456 becomes level 46, and 1.3 is held at 100.
        fVolume.Follow(int32(std::lround(std::clamp(volume->real, 0.0, 1.0) * 100)));
    }
    const MprisValue* metadata = properties.Find("Metadata");
    if (metadata == nullptr)
        return wants;
    fCurrentId = MprisTrackId(*metadata);
    // Metadata that describes no track leaves the title empty, which CurrentRow and Resolve take
    // as no current track.
    fCurrentTitle = HasTrack(*metadata) ? MprisTrackTitle(*metadata) : std::string();
    fCurrentChanged = true;
    if (fTrackList && !fCurrentId.empty()) {
        // The player reads tags late; the current track's row follows it.
        fQueue.StoreMetadata(fCurrentId, *metadata);
        // A current track the list lacks: VLC's Tracks was stale.
        wants.readTracks = !Listed(fCurrentId);
    }
    return wants;
}

MprisModel::Wants MprisModel::Signal(std::string_view interface, std::string_view member,
    const MprisValue& arguments)
{
    Wants wants;
    if (member == "PropertiesChanged" && interface == mpris::kProperties) {
        const MprisValue* changedInterface = Argument(arguments, 0);
        const MprisValue* changed = Argument(arguments, 1);
        const MprisValue* invalidated = Argument(arguments, 2);
        if (changedInterface == nullptr || changed == nullptr
            || changedInterface->kind != MprisValue::Kind::String)
            return wants;
        // Invalidated properties are named without their new values, so learning them takes
        // another read.
        const bool dropped = invalidated != nullptr && invalidated->kind == MprisValue::Kind::Array
            && !invalidated->items.empty();
        const std::string& name = changedInterface->text;
        if (name == mpris::kPlayer) {
            wants = PlayerProperties(*changed);
            // Set after the assignment above, which replaces the whole of wants; a readTracks from
            // PlayerProperties survives.
            wants.readPlayer = dropped;
        } else if (IsTrackListInterface(name) && fTrackList) {
            if (const MprisValue* tracks = changed->Find("Tracks"))
                fQueue.SetTracks(*tracks);
            wants.readTracks = dropped;
        } else if (name == mpris::kRoot && changed->Find("HasTrackList") != nullptr) {
            wants.lookAgain = true;
        }
        return wants;
    }
    if (IsTrackListInterface(interface) && fTrackList)
        return TrackListSignal(member, arguments);
    return wants;
}

MprisModel::Wants MprisModel::TrackListSignal(std::string_view member, const MprisValue& arguments)
{
    const MprisValue* first = Argument(arguments, 0);
    const MprisValue* second = Argument(arguments, 1);
    if (first == nullptr)
        return {};
    if (member == "TrackAdded" && second != nullptr) {
        fQueue.Added(*first, *second);
    } else if (member == "TrackRemoved") {
        fQueue.Removed(*first);
    } else if (member == "TrackListReplaced") {
        fQueue.Replace(*first);
    } else if (member == "TrackMetadataChanged" && second != nullptr) {
        if (const std::string* id = first->AsText())
            fQueue.StoreMetadata(*id, *second);
    }
    return {};
}

void MprisModel::TracksRead(const MprisValue& tracks)
{
    if (fTrackList)
        fQueue.SetTracks(tracks);
}

std::vector<std::string> MprisModel::NextSlice(size_t most)
{
    if (!fTrackList)
        return {};
    // Halves of refused slices go before fresh ids. Ids that stopped being read since the split
    // are filtered out, and a slice left with none is passed over rather than sent empty.
    while (!fSplitSlices.empty()) {
        std::vector<std::string> ids = fQueue.StillReading(fSplitSlices.front());
        fSplitSlices.pop_front();
        if (!ids.empty())
            return ids;
    }
    return fQueue.TakeUnread(most);
}

void MprisModel::SliceAnswered(const std::vector<std::string>& ids, status_t outcome,
    const MprisValue& arguments)
{
    // A timeout says nothing about the ids themselves, so they are neither dropped nor split.
    if (outcome == B_TIMED_OUT) {
        fQueue.Unrequest(ids);
        return;
    }
    const MprisValue* list = Argument(arguments, 0);
    if (outcome == B_OK && list != nullptr && list->kind == MprisValue::Kind::Array) {
        fQueue.StoreMetadataList(*list);
        // Ids the player left out of its answer are ids it does not know.
        for (const std::string& id : fQueue.StillReading(ids))
            fQueue.Stale(id);
        return;
    }
    if (ids.size() <= 1) {
        for (const std::string& id : ids)
            fQueue.Stale(id);
        return;
    }
    // Halving corners a bad id in few calls: one unknown id among 8 is found through slices of 4,
    // 2 and 1, while the halves without it can still be answered.
    const auto middle = ids.begin() + std::ptrdiff_t(ids.size() / 2);
    // Pushed second half first, so the first half ends up in front and is asked for first.
    fSplitSlices.emplace_front(middle, ids.end());
    fSplitSlices.emplace_front(ids.begin(), middle);
}

// True can still be followed by an empty NextSlice, when no id in the split slices is being read
// any more and none is unread.
bool MprisModel::SlicesPending() const
{
    return fTrackList && (!fSplitSlices.empty() || fQueue.HasUnread());
}

// Each rebuild makes a new list instead of editing the old, so whoever holds an earlier one is
// unaffected; with nothing changed the same pointer comes back.
std::shared_ptr<const MprisRows> MprisModel::Rows()
{
    if (fTrackList) {
        if (fQueue.TakeChanged())
            fRows = std::make_shared<const MprisRows>(fQueue.Rows());
    } else if (std::exchange(fCurrentChanged, false)) {
        MprisRows rows;
        if (!fCurrentTitle.empty())
            rows.push_back({ fCurrentId, fCurrentTitle });
        fRows = std::make_shared<const MprisRows>(std::move(rows));
    }
    return fRows;
}

// Searches the rows last built by Rows. Without a track list, a track that has a title but no id
// still matches, as its row carries the same empty id: the result is 0.
int32 MprisModel::CurrentRow() const
{
    if (fCurrentTitle.empty())
        return -1;
    for (size_t i = 0; i < fRows->size(); i++) {
        if ((*fRows)[i].id == fCurrentId)
            return int32(i);
    }
    return -1;
}

bool MprisModel::Listed(const std::string& id) const
{
    return fQueue.Contains(id);
}

status_t MprisModel::Resolve(const MpdCommand& command, Method* method)
{
    *method = Method();
    method->interface = mpris::kPlayer;
    switch (command.kind) {
    case MpdCommand::Kind::PlayPosition:
        // Rows as last published: the index is one the front end was shown.
        if (command.position < 0 || size_t(command.position) >= fRows->size())
            return B_BAD_INDEX;
        if (!fTrackList)  // the one row is the current track
            return ResolveTransport(Transport::Play, method);
        method->interface = mpris::kTrackList;
        method->member = "GoTo";
        method->id = (*fRows)[size_t(command.position)].id;
        return B_OK;
    case MpdCommand::Kind::RemoveCurrent:
        if (!fTrackList)
            return B_NOT_ALLOWED;
        if (fCurrentId.empty() || fCurrentTitle.empty())
            return B_BAD_INDEX;
        method->interface = mpris::kTrackList;
        method->member = "RemoveTrack";
        method->id = fCurrentId;
        return B_OK;
    case MpdCommand::Kind::Transport:
        return ResolveTransport(command.transport, method);
    case MpdCommand::Kind::Toggle:
        // The player's own PlayPause, which starts a stopped player too:
        // asked of it, not of what we last heard, which may lag behind.
        if (fCan.control && fCan.pause) {
            method->member = "PlayPause";
            return B_OK;
        }
        // A player that cannot pause can still be started, provided CanControl and CanPlay hold.
        return ResolveTransport(Transport::Play, method);
    case MpdCommand::Kind::Volume:
        return ResolveVolume(command, method);
    }
    return B_BAD_VALUE;
}

status_t MprisModel::ResolveTransport(Transport transport, Method* method) const
{
    struct Entry {
        Transport transport;
        const char* member;
        bool allowed;
    };
    // Stop has no Can* of its own: CanControl covers it.
    const Entry entries[] = {
        { Transport::Previous, "Previous", fCan.previous },
        { Transport::Play, "Play", fCan.play },
        { Transport::Pause, "Pause", fCan.pause },
        { Transport::Stop, "Stop", true },
        { Transport::Next, "Next", fCan.next },
    };
    for (const Entry& entry : entries) {
        if (entry.transport != transport)
            continue;
        if (!fCan.control || !entry.allowed)
            return B_NOT_ALLOWED;
        method->interface = mpris::kPlayer;
        method->member = entry.member;
        return B_OK;
    }
    // Reached only by a transport value missing from the table.
    return B_BAD_VALUE;
}

status_t MprisModel::ResolveVolume(const MpdCommand& command, Method* method)
{
    // Volume is writable only where CanControl holds.
    if (!fCan.control || !fHasVolume)
        return B_NOT_ALLOWED;
    // Checked before Apply, which changes the remembered level, so a refused command leaves it as
    // it was. The range test covers Set alone.
    if (command.volume == VolumeChange::Set && (command.position < 0 || command.position > 100))
        return B_BAD_VALUE;
    const int32 level = fVolume.Apply(command.volume, command.position);
    method->interface = mpris::kProperties;
    method->member = "Set";
    method->setsVolume = true;
    // The player's scale is 0.0 to 1.0: level 45 is sent as 0.45.
    method->volume = level / 100.0;
    method->level = level;
    return B_OK;
}

}  // namespace player
