// libFuzzer target for the mirror of an MPRIS player: any sequence of
// replies and signals, of any shape (wrong types, missing keys, repeated
// and unknown ids), fed to the model. Whatever comes, no row is empty, no
// id is listed twice, the list stays within its bound, the current row is
// a row, and a command only ever names a track the mirror lists.
#include "MprisModel.h"
#include "MprisQueue.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

using player::MprisModel;
using player::MprisValue;

namespace {

// Spends the fuzz bytes front to back, so the same input builds the same events. Past the end a
// byte reads as 0, which lets a half-built value finish: a count drawn then is 0, a kind a string.
class Input {
public:
    Input(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    bool Done() const { return fAt >= fSize; }
    uint8_t Byte() { return fAt < fSize ? fData[fAt++] : 0; }
    std::string Text()
    {
        const size_t length = Byte() % 12;
        std::string text;
        for (size_t i = 0; i < length && !Done(); i++)
            text += char(Byte());
        return text;
    }
    // Mostly ids from a small pool, so signals meet listed tracks.
    std::string Id()
    {
        // Bytes 0 to 199 fold onto 24 ids: 50 gives 50 % 24 = 2, so "/t/2". 200 to 229 give the
        // path MPRIS reserves for no track, the rest free text, which may be empty.
        const uint8_t pick = Byte();
        if (pick < 200)
            return "/t/" + std::to_string(pick % 24);
        if (pick < 230)
            return "/org/mpris/MediaPlayer2/TrackList/NoTrack";
        return Text();
    }

    MprisValue Value(int depth)
    {
        const uint8_t kind = Byte();
        // At depth 0 only the five leaf kinds remain, which ends the recursion through Wrap and
        // List. Above it, remainders 8 and 9 both reach the default, so lists come up more often.
        switch (depth <= 0 ? kind % 5 : kind % 10) {
        case 0:
            return MprisValue::String(Text());
        case 1:
            return MprisValue::Path(Id());
        case 2:
            return MprisValue::Int(int8_t(Byte()));
        case 3:
            return MprisValue::Bool(Byte() & 1);
        case 4:
            return MprisValue::Real(Byte() / 100.0);
        case 5:
            return Metadata();
        case 6:
            return Ids();
        case 7:
            return MprisValue::Wrap(Value(depth - 1));
        default: {
            std::vector<MprisValue> items;
            for (int n = Byte() % 4; n > 0 && !Done(); n--)
                items.push_back(Value(depth - 1));
            return MprisValue::List(std::move(items));
        }
        }
    }
    MprisValue Metadata()
    {
        static const char* const keys[]
            = { "mpris:trackid", "xesam:title", "xesam:url", "Metadata", "CanControl", "CanPlay",
                  "CanPause", "CanGoNext", "CanGoPrevious", "Volume", "Tracks", "HasTrackList" };
        std::vector<std::pair<std::string, MprisValue>> entries;
        // The Done test also bounds nesting: an entry's value starts again at depth 1 and may be
        // another dictionary, so the bytes left end it, not the caller's depth.
        for (int n = Byte() % 5; n > 0 && !Done(); n--) {
            // One byte makes two choices: its remainder by 12 picks the name, its top bit whether
            // a title or CanControl surely gets its proper type. 133 gives index 1 with a string
            // title, 1 the same key with any value.
            const uint8_t key = Byte();
            std::string name = keys[key % std::size(keys)];
            if (name == "mpris:trackid")
                entries.emplace_back(name, MprisValue::Path(Id()));
            else if (name == "xesam:title" && (key & 0x80))
                entries.emplace_back(name, MprisValue::String(Text()));
            else if (name == "CanControl" && (key & 0x80))
                entries.emplace_back(name, MprisValue::Bool(true));
            else
                entries.emplace_back(name, Value(1));
        }
        return MprisValue::Dict(std::move(entries));
    }
    MprisValue Ids()
    {
        std::vector<MprisValue> items;
        for (int n = Byte() % 8; n > 0 && !Done(); n--)
            items.push_back(MprisValue::Path(Id()));
        return MprisValue::List(std::move(items));
    }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fAt = 0;
};

const char* Interface(uint8_t pick)
{
    static const char* const names[] = { "org.mpris.MediaPlayer2.TrackList",
        "MediaPlayer2.TrackList", "org.freedesktop.DBus.Properties",
        "org.mpris.MediaPlayer2.Player", "org.mpris.MediaPlayer2", "org.example.Other" };
    return names[pick % std::size(names)];
}

// Drawn apart from the interface, so pairs that do not belong together come up too, such as Seeked
// on the properties interface.
const char* Member(uint8_t pick)
{
    static const char* const names[] = { "TrackAdded", "TrackRemoved", "TrackListReplaced",
        "TrackMetadataChanged", "PropertiesChanged", "Seeked" };
    return names[pick % std::size(names)];
}

void Check(MprisModel& model)
{
    const auto rows = model.Rows();
    if (rows->size() > player::MprisQueue::kMostEntries
        || model.Queue().Size() > player::MprisQueue::kMostEntries)
        std::abort();
    std::set<std::string> ids;
    for (const player::MprisRow& row : *rows) {
        if (row.title.empty() || !ids.insert(row.id).second)
            std::abort();
    }
    const int32 current = model.CurrentRow();
    // -1 stands for no current row and is the only value that passes when the list is empty.
    if (current < -1 || current >= int32(rows->size()))
        std::abort();
    for (int kind = 0; kind < 5; kind++) {
        player::MpdCommand command;
        command.kind = player::MpdCommand::Kind(kind);
        // The last row, or -1 when there are none; a PlayPosition that still resolved to an id
        // would then abort below, as no id is listed.
        command.position = int32(rows->size()) - 1;
        MprisModel::Method method;
        const status_t status = model.Resolve(command, &method);
        if (status == B_OK && (method.interface == nullptr || method.member == nullptr))
            std::abort();
        if (status == B_OK && !method.id.empty() && ids.count(method.id) == 0
            && command.kind == player::MpdCommand::Kind::PlayPosition)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    MprisModel model;
    model.SetTrackList(input.Byte() & 1);
    while (!input.Done()) {
        switch (input.Byte() % 6) {
        case 0:
            model.TracksRead(input.Value(2));
            break;
        case 1: {
            const char* interface = Interface(input.Byte());
            const char* member = Member(input.Byte());
            std::vector<MprisValue> arguments;
            for (int n = input.Byte() % 4; n > 0 && !input.Done(); n--)
                arguments.push_back(input.Value(3));
            model.Signal(interface, member, MprisValue::List(std::move(arguments)));
            break;
        }
        case 2:
            model.PlayerProperties(input.Metadata());
            break;
        case 3: {
            const std::vector<std::string> ids = model.NextSlice(1 + input.Byte() % 8);
            const uint8_t outcome = input.Byte() % 3;
            std::vector<MprisValue> answer;
            for (const std::string& id : ids) {
                // One bit per id decides whether it is answered, so replies with gaps, or with
                // nothing, come up too.
                if (input.Byte() & 1) {
                    MprisValue metadata = input.Metadata();
                    // The one-entry dictionary is built just to take its entry. Appended last, the
                    // asked id may follow a random mpris:trackid drawn before it, so the key can
                    // appear twice.
                    metadata.items.push_back(
                        MprisValue::Dict({ { "mpris:trackid", MprisValue::Path(id) } }).items[0]);
                    answer.push_back(std::move(metadata));
                }
            }
            // A failure status carries the same metadata B_OK would, so a failed slice is tried
            // with content as well. The outer list holds the reply's arguments, the inner one is
            // its only argument.
            model.SliceAnswered(ids,
                outcome == 0       ? B_OK
                    : outcome == 1 ? B_TIMED_OUT
                                   : B_NOT_ALLOWED,
                MprisValue::List({ MprisValue::List(std::move(answer)) }));
            break;
        }
        case 4:
            model.SetTrackList(input.Byte() & 1);
            break;
        default:
            model.Queue().TakeProvisional(input.Byte());
            break;
        }
        // Runs after each event, so an abort points at the event that broke a rule, not at a later
        // one.
        Check(model);
    }
    return 0;
}
