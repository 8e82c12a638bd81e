#include "MprisLink.h"

#include "MprisMessageReader.h"
#include "MprisTitle.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <string_view>
#include <utility>

namespace player {

namespace {

constexpr const char* kPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr const char* kTrackList = "org.mpris.MediaPlayer2.TrackList";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kBusName = "org.freedesktop.DBus";
// At most this many players are asked whether they play when choosing.
constexpr size_t kMostCandidates = 16;

// The arguments of a reply or signal; an Array with nothing in it when the
// message is an error or cannot be read within the budget.
MprisValue Arguments(sd_bus_message* message)
{
    MprisValue arguments = MprisValue::List({});
    MprisBudget budget;
    if (message == nullptr || sd_bus_message_is_method_error(message, nullptr)
        || ReadMprisArguments(message, &arguments, &budget) != B_OK)
        return MprisValue::List({});
    return arguments;
}

const MprisValue* Argument(const MprisValue& arguments, size_t index)
{
    return index < arguments.items.size() ? &arguments.items[index].Unwrapped() : nullptr;
}

bool Flag(const MprisValue& properties, const char* key)
{
    const MprisValue* value = properties.Find(key);
    return value != nullptr && value->kind == MprisValue::Kind::Boolean && value->boolean;
}

bool IsTrackListInterface(std::string_view interface)
{
    // VLC names the interface without its "org.mpris." prefix.
    return interface == kTrackList || interface == "MediaPlayer2.TrackList";
}

// Whether a metadata dictionary describes a track at all.
bool HasTrack(const MprisValue& metadata)
{
    return !MprisTrackId(metadata).empty() || metadata.Find("xesam:title") != nullptr
        || metadata.Find("xesam:url") != nullptr;
}

}  // namespace

// The outcome of one command, set once; a command dropped unanswered (the
// player left) says B_NO_INIT.
class MprisLink::CommandOutcome {
public:
    explicit CommandOutcome(std::promise<status_t> promise) : fPromise(std::move(promise)) {}
    ~CommandOutcome() { Set(B_NO_INIT); }
    void Set(status_t status)
    {
        if (!fSet)
            fPromise.set_value(status);
        fSet = true;
    }

private:
    std::promise<status_t> fPromise;
    bool fSet = false;
};

MprisLink::MprisLink(sd_bus* bus, std::string name, MprisMirror& mirror, const MprisTiming& timing,
    const Sink& report)
    : fBus(bus),
      fWanted(std::move(name)),
      fMirror(mirror),
      fTiming(timing),
      fReport(report),
      fCalls(bus)
{
}

MprisLink::~MprisLink()
{
    fCalls.CancelAll();
    sd_bus_slot_unref(fPlayerWatch);
    sd_bus_slot_unref(fOwnerWatch);
}

status_t MprisLink::Start()
{
    if (sd_bus_match_signal_async(fBus, &fOwnerWatch, kBusName, "/org/freedesktop/DBus", kBusName,
            "NameOwnerChanged", NameOwnerThunk, nullptr, this)
        < 0)
        return B_ERROR;
    Select();
    return B_OK;
}

bool MprisLink::Matches(const std::string& name) const
{
    return fWanted.empty() ? name.starts_with(kPrefix) && name.size() > std::strlen(kPrefix)
                           : name == fWanted;
}

// Lists the bus's names and picks a player among them.
void MprisLink::Select()
{
    sd_bus_message* call = fCalls.NewCall(kBusName, "/org/freedesktop/DBus", kBusName, "ListNames");
    fCalls.Send(call, fTiming.callTimeoutUs, [this](sd_bus_message* reply) {
        std::vector<std::string> names;
        const MprisValue arguments = Arguments(reply);
        if (const MprisValue* list = Argument(arguments, 0)) {
            for (const MprisValue& item : list->items) {
                if (const std::string* name = item.AsText(); name != nullptr && Matches(*name))
                    names.push_back(*name);
            }
        }
        Choose(std::move(names));
    });
}

// The player that is playing, else the first by name; each is asked once.
void MprisLink::Choose(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    if (names.empty()) {
        Away();
        return;
    }
    if (names.size() == 1 || !fWanted.empty()) {
        Attach(names.front(), fWanted.empty() ? "the only MPRIS player on the session bus"
                                              : "as asked");
        return;
    }
    names.resize(std::min(names.size(), kMostCandidates));
    struct Poll {
        std::vector<std::string> names;
        std::vector<bool> playing;
        size_t answered = 0;
    };
    auto poll = std::make_shared<Poll>();
    poll->names = names;
    poll->playing.assign(names.size(), false);
    for (size_t i = 0; i < names.size(); i++) {
        sd_bus_message* call = fCalls.NewCall(names[i].c_str(), kPath, kProperties, "Get");
        if (call != nullptr)
            sd_bus_message_append(call, "ss", kPlayer, "PlaybackStatus");
        const auto answered = [this, poll, i](sd_bus_message* reply) {
            const MprisValue arguments = Arguments(reply);
            const MprisValue* status = Argument(arguments, 0);
            poll->playing[i] = status != nullptr && status->kind == MprisValue::Kind::String
                && status->text == "Playing";
            if (++poll->answered < poll->names.size())
                return;
            const auto playing = std::find(poll->playing.begin(), poll->playing.end(), true);
            if (playing != poll->playing.end())
                Attach(poll->names[size_t(playing - poll->playing.begin())],
                    "the one that is playing");
            else
                Attach(poll->names.front(), "the first MPRIS player on the session bus");
        };
        if (fCalls.Send(call, fTiming.callTimeoutUs, answered) != B_OK)
            answered(nullptr);
    }
}

void MprisLink::Attach(const std::string& name, const std::string& why)
{
    Detach();
    fName = name;
    fAwaySaid = false;
    sd_bus_message* call = fCalls.NewCall(kBusName, "/org/freedesktop/DBus", kBusName, "GetNameOwner");
    if (call != nullptr)
        sd_bus_message_append(call, "s", name.c_str());
    fCalls.Send(call, fTiming.callTimeoutUs, [this, why](sd_bus_message* reply) {
        const MprisValue arguments = Arguments(reply);
        const MprisValue* owner = Argument(arguments, 0);
        if (owner == nullptr || owner->kind != MprisValue::Kind::String || owner->text.empty()) {
            // Gone again before it could be asked anything.
            Detach();
            Select();
            return;
        }
        fOwner = owner->text;
        const std::string rule = "type='signal',sender='" + fOwner + "',path='" + kPath + "'";
        if (sd_bus_add_match_async(fBus, &fPlayerWatch, rule.c_str(), SignalThunk, nullptr, this)
            < 0) {
            Detach();
            return;
        }
        fReport("mirroring " + fName + ", " + why);
        ReadPlayer();
        sd_bus_message* introspect = fCalls.NewCall(fName.c_str(), kPath,
            "org.freedesktop.DBus.Introspectable", "Introspect");
        fCalls.Send(introspect, fTiming.callTimeoutUs, [this](sd_bus_message* answer) {
            // Asked of the object, not of HasTrackList: VLC says false there
            // but serves the interface.
            const MprisValue xml = Arguments(answer);
            const MprisValue* text = Argument(xml, 0);
            fTrackList = text != nullptr && text->kind == MprisValue::Kind::String
                && text->text.find(std::string("\"") + kTrackList + "\"") != std::string::npos;
            fDirty = true;
            if (fTrackList == 1)
                ReadTracks();
        });
    });
}

// Forgets the player (its calls and signals too); the mirror keeps what it
// had until Away or the next player's first publish replaces it.
void MprisLink::Detach()
{
    fCalls.CancelAll();
    fPlayerWatch = sd_bus_slot_unref(fPlayerWatch);
    fName.clear();
    fOwner.clear();
    fReady = false;
    fTrackList = -1;
    fCan = {};
    fCurrentId.clear();
    fCurrentTitle.clear();
    fQueue.Clear();
    fReadingTracks = fTracksAgain = false;
    fSplitSlices.clear();
    fReadsInFlight = 0;
    fReadsResumeAt = 0;
    fRecheckAt = 0;
    fRecheckPause = kFirstRecheckPause;
    fRows = std::make_shared<const MprisRows>();
    fDirty = true;
}

void MprisLink::Away()
{
    Detach();
    const std::string line = fWanted.empty()
        ? "No MPRIS player on the D-Bus session bus"
        : "MPRIS player " + fWanted + " is not on the D-Bus session bus";
    fMirror.Away(line);
    if (!fAwaySaid)
        fReport(fWanted.empty() ? "no MPRIS player on the D-Bus session bus; waiting for one"
                                : fWanted + " is not on the D-Bus session bus; waiting for it");
    fAwaySaid = true;
}

void MprisLink::ReadPlayer()
{
    sd_bus_message* call = fCalls.NewCall(fName.c_str(), kPath, kProperties, "GetAll");
    if (call != nullptr)
        sd_bus_message_append(call, "s", kPlayer);
    fCalls.Send(call, fTiming.callTimeoutUs, [this](sd_bus_message* reply) {
        if (CallOutcome(reply) != B_OK)
            return;  // no properties yet; the player's next change says more
        const MprisValue arguments = Arguments(reply);
        if (const MprisValue* properties = Argument(arguments, 0))
            ApplyPlayer(*properties);
        fReady = true;
        fDirty = true;
    });
}

void MprisLink::ApplyPlayer(const MprisValue& properties)
{
    if (properties.Find("CanControl") != nullptr) {
        fCan.control = Flag(properties, "CanControl");
        fCan.previous = Flag(properties, "CanGoPrevious");
        fCan.play = Flag(properties, "CanPlay");
        fCan.pause = Flag(properties, "CanPause");
        fCan.next = Flag(properties, "CanGoNext");
    } else {
        // A change of some capabilities only.
        const auto update = [&](const char* key, bool* flag) {
            if (properties.Find(key) != nullptr)
                *flag = Flag(properties, key);
        };
        update("CanGoPrevious", &fCan.previous);
        update("CanPlay", &fCan.play);
        update("CanPause", &fCan.pause);
        update("CanGoNext", &fCan.next);
    }
    if (const MprisValue* metadata = properties.Find("Metadata")) {
        fCurrentId = MprisTrackId(*metadata);
        fCurrentTitle = HasTrack(*metadata) ? MprisTrackTitle(*metadata) : std::string();
        if (!fCurrentId.empty() && fTrackList == 1) {
            // The player reads tags late; the current track's row follows.
            fQueue.StoreMetadata(fCurrentId, *metadata);
            // A current track the list lacks: VLC's Tracks was stale.
            const bool listed = std::any_of(fRows->begin(), fRows->end(),
                [&](const MprisRow& row) { return row.id == fCurrentId; });
            if (!listed)
                ReadTracks();
        }
    }
    fDirty = true;
}

void MprisLink::ReadTracks()
{
    if (fReadingTracks) {
        fTracksAgain = true;
        return;
    }
    fReadingTracks = true;
    sd_bus_message* call = fCalls.NewCall(fName.c_str(), kPath, kProperties, "Get");
    if (call != nullptr)
        sd_bus_message_append(call, "ss", kTrackList, "Tracks");
    const auto done = [this](sd_bus_message* reply) {
        fReadingTracks = false;
        if (CallOutcome(reply) == B_OK) {
            const MprisValue arguments = Arguments(reply);
            if (const MprisValue* tracks = Argument(arguments, 0))
                fQueue.SetTracks(*tracks);
        }
        fDirty = true;
        if (std::exchange(fTracksAgain, false))
            ReadTracks();
    };
    if (fCalls.Send(call, fTiming.callTimeoutUs, done) != B_OK)
        fReadingTracks = false;
}

void MprisLink::ReadSlice(std::vector<std::string> ids)
{
    sd_bus_message* call = fCalls.NewCall(fName.c_str(), kPath, kTrackList, "GetTracksMetadata");
    bool built = call != nullptr && sd_bus_message_open_container(call, 'a', "o") >= 0;
    for (size_t i = 0; built && i < ids.size(); i++)
        built = sd_bus_message_append_basic(call, 'o', ids[i].c_str()) >= 0;
    built = built && sd_bus_message_close_container(call) >= 0;
    if (!built) {
        // An id that is no object path: the player cannot be asked about it.
        sd_bus_message_unref(call);
        SliceRead(ids, nullptr);
        return;
    }
    fReadsInFlight++;
    const status_t sent = fCalls.Send(call, fTiming.callTimeoutUs,
        [this, ids](sd_bus_message* reply) {
            fReadsInFlight--;
            SliceRead(ids, reply);
        });
    if (sent != B_OK) {
        fReadsInFlight--;
        fQueue.Unrequest(ids);
        fReadsResumeAt = system_time() + fTiming.retryAfter;
    }
}

// What a slice's reply means for its ids: titles; for a call refused as a
// whole, halves read again until the one the player does not know is found;
// for a timeout, a later try.
void MprisLink::SliceRead(const std::vector<std::string>& ids, sd_bus_message* reply)
{
    fDirty = true;
    const status_t outcome = reply == nullptr ? B_BAD_VALUE : CallOutcome(reply);
    if (outcome == B_TIMED_OUT) {
        fQueue.Unrequest(ids);
        fReadsResumeAt = system_time() + fTiming.retryAfter;
        return;
    }
    MprisValue arguments;
    MprisBudget budget;
    const bool read = outcome == B_OK && ReadMprisArguments(reply, &arguments, &budget) == B_OK
        && !arguments.items.empty();
    if (read) {
        fQueue.StoreMetadataList(arguments.items.front());
        // Ids the player left out of its answer are ids it does not know.
        for (const std::string& id : fQueue.StillReading(ids))
            fQueue.Stale(id);
        return;
    }
    if (ids.size() == 1) {
        fQueue.Stale(ids.front());
        return;
    }
    const auto middle = ids.begin() + std::ptrdiff_t(ids.size() / 2);
    fSplitSlices.emplace_front(middle, ids.end());
    fSplitSlices.emplace_front(ids.begin(), middle);
}

void MprisLink::Settle(bigtime_t now)
{
    if (fName.empty() || fTrackList != 1) {
        // nothing to read
    } else if (now >= fReadsResumeAt) {
        while (fReadsInFlight < fTiming.readsInFlight) {
            std::vector<std::string> ids;
            if (!fSplitSlices.empty()) {
                ids = fQueue.StillReading(fSplitSlices.front());
                fSplitSlices.pop_front();
                if (ids.empty())
                    continue;
            } else {
                ids = fQueue.TakeUnread(fTiming.sliceIds);
                if (ids.empty())
                    break;
            }
            ReadSlice(std::move(ids));
        }
        Recheck(now);
    }
    if (!fDirty || !fReady || fName.empty())
        return;
    fDirty = false;
    if (fTrackList == 1) {
        if (fQueue.TakeChanged())
            fRows = std::make_shared<const MprisRows>(fQueue.Rows());
    } else {
        MprisRows rows;
        if (!fCurrentTitle.empty())
            rows.push_back({ fCurrentId, fCurrentTitle });
        fRows = std::make_shared<const MprisRows>(std::move(rows));
    }
    int32 current = -1;
    for (size_t i = 0; i < fRows->size() && !fCurrentTitle.empty(); i++) {
        if ((*fRows)[i].id == fCurrentId) {
            current = int32(i);
            break;
        }
    }
    fMirror.Publish(fRows, current, fCurrentTitle);
}

// VLC lists a file by its name until it has read the tags, and sends no
// signal when it has: such titles are asked for again, less and less often.
void MprisLink::Recheck(bigtime_t now)
{
    if (fReadsInFlight > 0 || fQueue.HasUnread() || !fQueue.HasProvisional())
        return;
    if (fRecheckAt == 0)
        fRecheckAt = now + fRecheckPause;
    if (now < fRecheckAt)
        return;
    std::vector<std::string> ids = fQueue.TakeProvisional(kMostRechecked);
    for (size_t at = 0; at < ids.size(); at += fTiming.sliceIds) {
        const size_t end = std::min(ids.size(), at + fTiming.sliceIds);
        ReadSlice({ ids.begin() + std::ptrdiff_t(at), ids.begin() + std::ptrdiff_t(end) });
    }
    fRecheckPause = std::min<bigtime_t>(fRecheckPause * 2, 8000000);
    fRecheckAt = now + fRecheckPause;
}

bigtime_t MprisLink::NextWake() const
{
    if (fName.empty() || fTrackList != 1 || fReadsInFlight != 0)
        return B_INFINITE_TIMEOUT;
    if (fQueue.HasUnread() || !fSplitSlices.empty())
        return fReadsResumeAt;
    return fQueue.HasProvisional() && fRecheckAt != 0 ? fRecheckAt : B_INFINITE_TIMEOUT;
}

void MprisLink::OnSignal(sd_bus_message* message)
{
    const char* member = sd_bus_message_get_member(message);
    const char* interface = sd_bus_message_get_interface(message);
    if (member == nullptr || interface == nullptr)
        return;
    const MprisValue arguments = Arguments(message);
    const std::string_view name(member);
    if (name == "PropertiesChanged" && std::string_view(interface) == kProperties) {
        const MprisValue* changedInterface = Argument(arguments, 0);
        const MprisValue* changed = Argument(arguments, 1);
        const MprisValue* invalidated = Argument(arguments, 2);
        if (changedInterface == nullptr || changed == nullptr
            || changedInterface->kind != MprisValue::Kind::String)
            return;
        const bool dropped = invalidated != nullptr && !invalidated->items.empty();
        if (changedInterface->text == kPlayer) {
            ApplyPlayer(*changed);
            if (dropped)
                ReadPlayer();
        } else if (IsTrackListInterface(changedInterface->text) && fTrackList == 1) {
            if (const MprisValue* tracks = changed->Find("Tracks")) {
                fQueue.SetTracks(*tracks);
                fDirty = true;
            }
            if (dropped)
                ReadTracks();
        } else if (changedInterface->text == kRoot && changed->Find("HasTrackList") != nullptr
            && fTrackList == 0) {
            // A player that grew a track list later: looked at afresh.
            Attach(std::string(fName), "which now has a track list");
        }
        return;
    }
    if (IsTrackListInterface(interface) && fTrackList == 1)
        OnTrackListSignal(member, arguments);
}

void MprisLink::OnTrackListSignal(const char* member, const MprisValue& arguments)
{
    const std::string_view name(member);
    const MprisValue* first = Argument(arguments, 0);
    const MprisValue* second = Argument(arguments, 1);
    if (first == nullptr)
        return;
    if (name == "TrackAdded" && second != nullptr) {
        fQueue.Added(*first, *second);
    } else if (name == "TrackRemoved") {
        fQueue.Removed(*first);
    } else if (name == "TrackListReplaced") {
        fQueue.Replace(*first);
    } else if (name == "TrackMetadataChanged" && second != nullptr) {
        if (const std::string* id = first->AsText())
            fQueue.StoreMetadata(*id, *second);
    } else {
        return;
    }
    fDirty = true;
}

void MprisLink::OnNameOwnerChanged(const MprisValue& arguments)
{
    const MprisValue* name = Argument(arguments, 0);
    const MprisValue* newOwner = Argument(arguments, 2);
    if (name == nullptr || newOwner == nullptr || name->kind != MprisValue::Kind::String
        || newOwner->kind != MprisValue::Kind::String || !Matches(name->text))
        return;
    if (!fName.empty() && name->text == fName) {
        if (newOwner->text == fOwner)
            return;
        const std::string left = fName;
        if (newOwner->text.empty()) {
            fReport(left + " left the D-Bus session bus; waiting for "
                + (fWanted.empty() ? std::string("another MPRIS player") : std::string("it")));
            fAwaySaid = true;
            Away();
            Select();
        } else {
            Attach(left, "now served by another program");
        }
        return;
    }
    if (fName.empty() && !newOwner->text.empty())
        Attach(name->text, "which just appeared on the session bus");
}

void MprisLink::Execute(PendingCommand pending)
{
    auto outcome = std::make_shared<CommandOutcome>(std::move(pending.outcome));
    const status_t status = StartCommand(pending.command,
        [outcome](sd_bus_message* reply) { outcome->Set(CallOutcome(reply)); });
    if (status != B_OK)
        outcome->Set(status);
}

// Sends the player's method for a command, or says why there is none.
status_t MprisLink::StartCommand(const MpdCommand& command, MprisCalls::Handler handler)
{
    if (fName.empty() || !fReady)
        return B_NO_INIT;
    const char* member = nullptr;
    const char* interface = kPlayer;
    std::string id;
    switch (command.kind) {
    case MpdCommand::Kind::PlayPosition:
        if (command.position < 0 || size_t(command.position) >= fRows->size())
            return B_BAD_INDEX;
        if (fTrackList != 1) {
            // The one row is the current track.
            if (!fCan.play)
                return B_NOT_ALLOWED;
            member = "Play";
            break;
        }
        interface = kTrackList;
        member = "GoTo";
        id = (*fRows)[size_t(command.position)].id;
        break;
    case MpdCommand::Kind::RemoveCurrent:
        if (fTrackList != 1)
            return B_NOT_ALLOWED;
        if (fCurrentId.empty() || fCurrentTitle.empty())
            return B_BAD_INDEX;
        interface = kTrackList;
        member = "RemoveTrack";
        id = fCurrentId;
        break;
    case MpdCommand::Kind::Transport: {
        struct Entry {
            Transport transport;
            const char* member;
            bool allowed;
        };
        const Entry entries[] = {
            { Transport::Previous, "Previous", fCan.previous },
            { Transport::Play, "Play", fCan.play },
            { Transport::Pause, "Pause", fCan.pause },
            { Transport::Stop, "Stop", fCan.control },
            { Transport::Next, "Next", fCan.next },
        };
        for (const Entry& entry : entries) {
            if (entry.transport != command.transport)
                continue;
            if (!entry.allowed || !fCan.control)
                return B_NOT_ALLOWED;
            member = entry.member;
        }
        break;
    }
    }
    if (member == nullptr)
        return B_BAD_VALUE;
    sd_bus_message* call = fCalls.NewCall(fName.c_str(), kPath, interface, member);
    if (call != nullptr && !id.empty() && sd_bus_message_append_basic(call, 'o', id.c_str()) < 0) {
        sd_bus_message_unref(call);
        return B_BAD_INDEX;
    }
    return fCalls.Send(call, fTiming.callTimeoutUs, std::move(handler));
}

int MprisLink::SignalThunk(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    static_cast<MprisLink*>(userdata)->OnSignal(message);
    return 0;
}

int MprisLink::NameOwnerThunk(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    static_cast<MprisLink*>(userdata)->OnNameOwnerChanged(Arguments(message));
    return 0;
}

}  // namespace player
