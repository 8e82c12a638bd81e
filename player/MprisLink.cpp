/*
 * Finds an MPRIS player on the session bus, follows it and publishes its rows to the mirror.
 * Select lists the names, Choose picks one, and Attach resolves its owner, subscribes to its
 * signals and starts the first reads. Replies and signals only update fModel and set fDirty;
 * Settle then sends the metadata reads that are due and publishes, and NextWake tells when it has
 * work again. Detach ends all of this for one player, and cancelling its calls first is what lets
 * reply handlers use fModel unchecked.
 */
#include "MprisLink.h"

#include "MprisMessageReader.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <string_view>
#include <utility>

namespace player {

namespace {

constexpr const char* kPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// At most this many players are asked whether they play when choosing.
constexpr size_t kMostCandidates = 16;

// The arguments of a reply or signal; an Array with nothing in it when the
// message is an error or cannot be read within the budget.
MprisValue Arguments(sd_bus_message* message)
{
    // A failed read may leave some arguments behind, so the error path returns a fresh empty list
    // instead of this one.
    MprisValue arguments = MprisValue::List({});
    MprisBudget budget;
    if (message == nullptr || sd_bus_message_is_method_error(message, nullptr)
        || ReadMprisArguments(message, &arguments, &budget) != B_OK)
        return MprisValue::List({});
    return arguments;
}

// The pointer leads into arguments, so callers keep the list in a local for as long as they use
// the result.
const MprisValue* Argument(const MprisValue& arguments, size_t index)
{
    return index < arguments.items.size() ? &arguments.items[index].Unwrapped() : nullptr;
}

const std::string* StringArgument(const MprisValue& arguments, size_t index)
{
    const MprisValue* value = Argument(arguments, index);
    return value != nullptr && value->kind == MprisValue::Kind::String ? &value->text : nullptr;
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
        // A promise throws when it is set twice, and the destructor calls Set even after a reply
        // has already done so.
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
    // The handlers capture this, so they go while the members still exist. Commands still in
    // flight get B_NO_INIT as their handlers are destroyed.
    fCalls.CancelAll();
    sd_bus_slot_unref(fPlayerWatch);
    sd_bus_slot_unref(fOwnerWatch);
}

status_t MprisLink::Start()
{
    // Subscribed before the names are listed, so a player that starts in between is still noticed.
    if (sd_bus_match_signal_async(fBus, &fOwnerWatch, kBusName, kBusPath, kBusName,
            "NameOwnerChanged", NameOwnerThunk, nullptr, this)
        < 0)
        return B_ERROR;
    Select();
    return B_OK;
}

bool MprisLink::Matches(const std::string& name) const
{
    // Without a wanted name, org.mpris.MediaPlayer2.vlc matches but the bare prefix does not. A
    // wanted name must match exactly and needs no prefix.
    return fWanted.empty() ? name.starts_with(kPrefix) && name.size() > std::strlen(kPrefix)
                           : name == fWanted;
}

// Lists the bus's names and picks a player among them.
void MprisLink::Select()
{
    sd_bus_message* call = fCalls.NewCall(kBusName, kBusPath, kBusName, "ListNames");
    // An error or timeout yields no arguments, so Choose gets an empty list and reports the player
    // as away. If a player appears and is attached before the reply, Detach cancels this listing,
    // so it cannot override that choice.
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
    // With a wanted name, Matches let only that name through, so there is nothing to poll.
    if (names.size() == 1 || !fWanted.empty()) {
        Attach(names.front(),
            fWanted.empty() ? "the only MPRIS player on the session bus" : "as asked");
        return;
    }
    // Done after sorting, so the first names in order are the ones kept.
    names.resize(std::min(names.size(), kMostCandidates));
    struct Poll {
        std::vector<std::string> names;
        std::vector<bool> playing;
        size_t answered = 0;
    };
    // Shared by the handlers of this round; it goes with the last of them, whether they ran or
    // were cancelled.
    auto poll = std::make_shared<Poll>();
    poll->names = names;
    poll->playing.assign(names.size(), false);
    for (size_t i = 0; i < names.size(); i++) {
        sd_bus_message* call
            = fCalls.NewCall(names[i].c_str(), mpris::kPath, mpris::kProperties, "Get");
        if (call != nullptr)
            sd_bus_message_append(call, "ss", mpris::kPlayer, "PlaybackStatus");
        const auto answered = [this, poll, i](sd_bus_message* reply) {
            const MprisValue arguments = Arguments(reply);
            const std::string* status = StringArgument(arguments, 0);
            poll->playing[i] = status != nullptr && *status == "Playing";
            // The last answer decides, not the first "Playing", so the result does not depend on
            // who replies fastest. With a, b and c asked and b and c playing, b at index 1 is
            // attached.
            if (++poll->answered < poll->names.size())
                return;
            const auto playing = std::find(poll->playing.begin(), poll->playing.end(), true);
            if (playing != poll->playing.end())
                Attach(poll->names[size_t(playing - poll->playing.begin())],
                    "the one that is playing");
            else
                Attach(poll->names.front(), "the first MPRIS player on the session bus");
        };
        // A call that could not be sent counts as an answer of "not playing"; otherwise the count
        // would never reach the total and no player would be chosen.
        if (fCalls.Send(call, fTiming.callTimeoutUs, answered) != B_OK)
            answered(nullptr);
    }
}

void MprisLink::Attach(const std::string& name, const std::string& why)
{
    const std::string chosen = name;  // Detach may clear what name refers to
    Detach();
    fName = chosen;
    // A fresh model, so nothing of the previous player's tracks or state carries over.
    fModel.emplace();
    fAwaySaid = false;
    sd_bus_message* call = fCalls.NewCall(kBusName, kBusPath, kBusName, "GetNameOwner");
    if (call != nullptr)
        sd_bus_message_append(call, "s", chosen.c_str());
    // The name is resolved to its current owner because the signal match below is bound to that
    // one connection.
    fCalls.Send(call, fTiming.callTimeoutUs, [this, why](sd_bus_message* reply) {
        const MprisValue arguments = Arguments(reply);
        const std::string* owner = StringArgument(arguments, 0);
        if (owner == nullptr || owner->empty()) {
            // Gone again before it could be asked anything.
            Detach();
            Select();
            return;
        }
        fOwner = *owner;
        const std::string rule
            = "type='signal',sender='" + fOwner + "',path='" + mpris::kPath + "'";
        // The rule names no interface, so property and track list signals both reach OnSignal. It
        // is added before the reads below, so a change made while they run is not missed.
        if (sd_bus_add_match_async(fBus, &fPlayerWatch, rule.c_str(), SignalThunk, nullptr, this)
            < 0) {
            Detach();
            return;
        }
        fReport("mirroring " + fName + " on the D-Bus session bus at " + SessionBusAddress() + ", "
            + why);
        ReadPlayer();
        Introspect();
    });
}

// Forgets the player, its calls and its signals; the mirror keeps what it
// showed until Away or the next player's first publish replaces it.
void MprisLink::Detach()
{
    // First, because the handlers of pending reads dereference fModel, which is reset below.
    fCalls.CancelAll();
    // sd_bus_slot_unref returns null, which clears the member as well.
    fPlayerWatch = sd_bus_slot_unref(fPlayerWatch);
    fName.clear();
    fOwner.clear();
    fReady = fIntrospected = false;
    fModel.reset();
    fReadingTracks = fTracksAgain = false;
    // Cancelled handlers never run their decrement, so the count is put back by hand.
    fReadsInFlight = 0;
    fReadsResumeAt = 0;
    fRecheckAt = 0;
    fRecheckPause = kFirstRecheckPause;
    fDirty = true;
}

void MprisLink::Away()
{
    Detach();
    fMirror.Away(fWanted.empty() ? "No MPRIS player on the D-Bus session bus"
                                 : "MPRIS player " + fWanted + " is not on the D-Bus session bus");
    // Said once until the next Attach clears the flag, however often the search comes up empty.
    // The mirror is told each time.
    if (!fAwaySaid)
        fReport((fWanted.empty() ? std::string("no MPRIS player") : fWanted + " is not")
            + " on the D-Bus session bus at " + SessionBusAddress()
            + (fWanted.empty() ? "; waiting for one to start" : "; waiting for it to start"));
    fAwaySaid = true;
}

// Asked of the object, not of HasTrackList: VLC says false there but
// serves the interface.
void MprisLink::Introspect()
{
    sd_bus_message* call = fCalls.NewCall(fName.c_str(), mpris::kPath,
        "org.freedesktop.DBus.Introspectable", "Introspect");
    fCalls.Send(call, fTiming.callTimeoutUs, [this](sd_bus_message* reply) {
        const MprisValue arguments = Arguments(reply);
        const std::string* xml = StringArgument(arguments, 0);
        // The quotes on both sides keep a longer interface name that merely contains this one from
        // matching.
        const bool has = xml != nullptr
            && xml->find(std::string("\"") + mpris::kTrackList + "\"") != std::string::npos;
        fModel->SetTrackList(has);
        // Set after an error reply too, which counts as having no track list; Settle publishes
        // nothing until this is true.
        fIntrospected = true;
        fDirty = true;
        if (has)
            ReadTracks();
    });
}

void MprisLink::ReadPlayer()
{
    sd_bus_message* call
        = fCalls.NewCall(fName.c_str(), mpris::kPath, mpris::kProperties, "GetAll");
    if (call != nullptr)
        sd_bus_message_append(call, "s", mpris::kPlayer);
    fCalls.Send(call, fTiming.callTimeoutUs, [this](sd_bus_message* reply) {
        if (CallOutcome(reply) != B_OK)
            return;  // nothing yet; the player's next change says more
        const MprisValue arguments = Arguments(reply);
        if (const MprisValue* properties = Argument(arguments, 0))
            Follow(fModel->PlayerProperties(*properties));
        // Together with fIntrospected this opens publishing in Settle and commands in Execute.
        fReady = true;
        fDirty = true;
    });
}

void MprisLink::ReadTracks()
{
    // One read at a time: three requests during a read lead to a single further read once it ends,
    // which sees the effect of all three.
    if (fReadingTracks) {
        fTracksAgain = true;
        return;
    }
    fReadingTracks = true;
    sd_bus_message* call = fCalls.NewCall(fName.c_str(), mpris::kPath, mpris::kProperties, "Get");
    if (call != nullptr)
        sd_bus_message_append(call, "ss", mpris::kTrackList, "Tracks");
    const auto done = [this](sd_bus_message* reply) {
        // Cleared before the repeat below, or ReadTracks would take the finished read for a
        // running one and only set fTracksAgain again.
        fReadingTracks = false;
        if (CallOutcome(reply) == B_OK) {
            const MprisValue arguments = Arguments(reply);
            if (const MprisValue* tracks = Argument(arguments, 0))
                fModel->TracksRead(*tracks);
        }
        fDirty = true;
        if (std::exchange(fTracksAgain, false))
            ReadTracks();
    };
    if (fCalls.Send(call, fTiming.callTimeoutUs, done) != B_OK)
        fReadingTracks = false;
}

// Asks for the metadata of one batch of ids. Whichever way it ends, the model hears of it through
// SliceAnswered, with the same ids.
void MprisLink::ReadSlice(std::vector<std::string> ids)
{
    sd_bus_message* call
        = fCalls.NewCall(fName.c_str(), mpris::kPath, mpris::kTrackList, "GetTracksMetadata");
    bool built = call != nullptr && sd_bus_message_open_container(call, 'a', "o") >= 0;
    for (size_t i = 0; built && i < ids.size(); i++)
        built = sd_bus_message_append_basic(call, 'o', ids[i].c_str()) >= 0;
    built = built && sd_bus_message_close_container(call) >= 0;
    // Send takes over the message, so only a call that never gets there is released here. It was
    // not counted in fReadsInFlight either.
    if (!built) {
        // An id that is no object path cannot be asked about: refused as
        // the player would refuse it.
        sd_bus_message_unref(call);
        fModel->SliceAnswered(ids, B_BAD_VALUE, MprisValue::List({}));
        fDirty = true;
        return;
    }
    fReadsInFlight++;
    const auto answered = [this, ids](sd_bus_message* reply) {
        fReadsInFlight--;
        const status_t outcome = CallOutcome(reply);
        fModel->SliceAnswered(ids, outcome, Arguments(reply));
        // A player that does not answer in time gets no new slices from Settle until retryAfter
        // has passed.
        if (outcome == B_TIMED_OUT)
            fReadsResumeAt = system_time() + fTiming.retryAfter;
        fDirty = true;
    };
    // Handled like a timeout: the count is taken back and further slices wait, since the handler
    // will not run.
    if (fCalls.Send(call, fTiming.callTimeoutUs, answered) != B_OK) {
        fReadsInFlight--;
        fModel->SliceAnswered(ids, B_TIMED_OUT, MprisValue::List({}));
        fReadsResumeAt = system_time() + fTiming.retryAfter;
    }
}

// Turns what the model wants after a change into reads. Tracks are read only once introspection
// has found the interface.
void MprisLink::Follow(const MprisModel::Wants& wants)
{
    fDirty = true;
    if (wants.readTracks && fModel->HasTrackList())
        ReadTracks();
    if (wants.readPlayer)
        ReadPlayer();
    // A player that grows a track list later is asked again which
    // interfaces it serves; its HasTrackList alone is not believed.
    if (wants.lookAgain && !fModel->HasTrackList())
        Introspect();
}

// Sends the slices that are due, then publishes if something changed. Publishing waits until both
// the player's properties and the introspection have been answered, so the mirror does not show a
// half-known player.
void MprisLink::Settle(bigtime_t now)
{
    if (!fModel)
        return;
    if (now >= fReadsResumeAt) {
        // ReadSlice raises the count, so this fills the free places and stops when they are taken
        // or the model has no ids left.
        while (fReadsInFlight < fTiming.readsInFlight) {
            std::vector<std::string> ids = fModel->NextSlice(fTiming.sliceIds);
            if (ids.empty())
                break;
            ReadSlice(std::move(ids));
        }
        Recheck(now);
    }
    if (!fDirty || !fReady || !fIntrospected)
        return;
    // While metadata is still arriving, changes are gathered and published at most once per
    // kLoadingPublishPause; fDirty stays set, so the last of them is not lost.
    if (Loading() && now - fPublishedAt < kLoadingPublishPause)
        return;
    fDirty = false;
    fPublishedAt = now;
    std::shared_ptr<const MprisRows> rows = fModel->Rows();
    fMirror.Publish(std::move(rows), fModel->CurrentRow(), fModel->CurrentTitle());
}

// VLC lists a file by its name until it has read the tags, and sends no
// signal when it has: such titles are asked for again, less and less often.
void MprisLink::Recheck(bigtime_t now)
{
    MprisQueue& queue = fModel->Queue();
    // Runs only when ordinary loading is done, so rechecks do not compete with titles not yet read
    // at all.
    if (fReadsInFlight > 0 || fModel->SlicesPending() || !queue.HasProvisional())
        return;
    // Zero means no recheck is planned yet; the first pass only sets the time, and a later one
    // does the asking.
    if (fRecheckAt == 0)
        fRecheckAt = now + fRecheckPause;
    if (now < fRecheckAt)
        return;
    const std::vector<std::string> ids = queue.TakeProvisional(kMostRechecked);
    // Splits the ids into slices of at most sliceIds: 25 ids at 10 a slice go out as 10, 10 and 5.
    for (size_t at = 0; at < ids.size(); at += fTiming.sliceIds) {
        const size_t end = std::min(ids.size(), at + fTiming.sliceIds);
        ReadSlice({ ids.begin() + std::ptrdiff_t(at), ids.begin() + std::ptrdiff_t(end) });
    }
    // Doubles up to 8 seconds, so a pause of 5 seconds is followed by 8, not 10. Detach puts the
    // first pause back for the next player.
    fRecheckPause = std::min<bigtime_t>(fRecheckPause * 2, 8000000);
    fRecheckAt = now + fRecheckPause;
}

bool MprisLink::Loading() const
{
    return fModel && (fReadsInFlight > 0 || fModel->SlicesPending());
}

// The time at which Settle next has something to do without any bus traffic, on the system_time()
// clock, or B_INFINITE_TIMEOUT when only a message can change anything.
bigtime_t MprisLink::NextWake() const
{
    if (fModel && fDirty && Loading())
        return fPublishedAt + kLoadingPublishPause;
    // A read in flight ends with a reply or a timeout error, and both come through the bus.
    if (!fModel || fReadsInFlight != 0)
        return B_INFINITE_TIMEOUT;
    // Slices left over with none in flight are waiting out the pause after a timeout.
    if (fModel->SlicesPending())
        return fReadsResumeAt;
    return fRecheckAt != 0 && fModel->Queue().HasProvisional() ? fRecheckAt : B_INFINITE_TIMEOUT;
}

void MprisLink::OnSignal(sd_bus_message* message)
{
    const char* member = sd_bus_message_get_member(message);
    const char* interface = sd_bus_message_get_interface(message);
    if (member == nullptr || interface == nullptr || !fModel)
        return;
    Follow(fModel->Signal(interface, member, Arguments(message)));
}

void MprisLink::OnNameOwnerChanged(const MprisValue& arguments)
{
    const std::string* name = StringArgument(arguments, 0);
    // The arguments are the name, the old owner and the new owner; an empty new owner means the
    // name has left the bus.
    const std::string* newOwner = StringArgument(arguments, 2);
    if (name == nullptr || newOwner == nullptr || !Matches(*name))
        return;
    if (!fName.empty() && *name == fName) {
        // Already known. It also holds when the name vanishes while GetNameOwner is in flight, as
        // both are then empty; that reply finds no owner and starts the search over.
        if (*newOwner == fOwner)
            return;
        if (newOwner->empty()) {
            fReport(fName + " left the D-Bus session bus at " + SessionBusAddress()
                + "; waiting for "
                + (fWanted.empty() ? "another MPRIS player" : "it to come back"));
            // The line above has said it, so Away below stays quiet; it also had to come first,
            // because Away clears fName.
            fAwaySaid = true;
            Away();
            Select();
        } else {
            // The signal match and everything read belong to the old owner, so the player is
            // attached afresh.
            Attach(*name, "now served by another program");
        }
        return;
    }
    // A newcomer is taken only when no player is followed; it never displaces one.
    if (fName.empty() && !newOwner->empty())
        Attach(*name, "which just appeared on the session bus");
}

void MprisLink::Execute(PendingCommand pending)
{
    // Shared because std::function needs a copyable handler and a promise can only be moved. If
    // the call is cancelled, the last reference goes with it and the destructor answers the
    // command.
    auto outcome = std::make_shared<CommandOutcome>(std::move(pending.outcome));
    if (!fModel || !fReady || !fIntrospected) {
        outcome->Set(B_NO_INIT);
        return;
    }
    MprisModel::Method method;
    if (const status_t status = fModel->Resolve(pending.command, &method); status != B_OK) {
        outcome->Set(status);
        return;
    }
    sd_bus_message* call
        = fCalls.NewCall(fName.c_str(), mpris::kPath, method.interface, method.member);
    // Three shapes of call: a volume change passes the interface, the property name and a variant
    // holding a double; a method with an id passes it as an object path; any other takes no
    // arguments.
    const bool built = call != nullptr
        && (method.setsVolume
                ? sd_bus_message_append(call, "ssv", mpris::kPlayer, "Volume", "d", method.volume)
                    >= 0
                : method.id.empty()
                    || sd_bus_message_append_basic(call, 'o', method.id.c_str()) >= 0);
    if (!built) {
        sd_bus_message_unref(call);
        outcome->Set(B_BAD_INDEX);
        return;
    }
    const auto level = pending.command.level;
    const int32 reached = method.level;
    const status_t sent = fCalls.Send(call, fTiming.callTimeoutUs,
        [outcome, level, reached](sd_bus_message* reply) {
            // The level is stored before the outcome is set, so whoever waits on the future finds
            // the new level there.
            const status_t status = CallOutcome(reply);
            if (status == B_OK && level)
                level->store(reached);
            outcome->Set(status);
        });
    // Send does not run the handler when it fails, so the command is answered here.
    if (sent != B_OK)
        outcome->Set(sent);
}

int MprisLink::SignalThunk(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    // userdata is the this pointer given with the match; it stays valid because Detach and the
    // destructor release the slot first.
    static_cast<MprisLink*>(userdata)->OnSignal(message);
    return 0;
}

int MprisLink::NameOwnerThunk(sd_bus_message* message, void* userdata, sd_bus_error*)
{
    static_cast<MprisLink*>(userdata)->OnNameOwnerChanged(Arguments(message));
    return 0;
}

}  // namespace player
