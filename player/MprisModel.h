// Everything the MPRIS thread knows about the mirrored player, fed with
// decoded replies and signals and asked what to send next: its
// capabilities and current track (Player), its track list (TrackList,
// when it has one), the slices of GetTracksMetadata still to send, the
// rows to publish, and which method a command becomes. No bus here, so
// recorded replies and signals drive it in tests and fuzzing.
//
// One thread (the MPRIS thread) at a time.
#pragma once

#include "MpdCommand.h"
#include "MprisQueue.h"
#include "MprisValue.h"
#include "VolumeLevel.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace player {

namespace mpris {
inline constexpr const char* kPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kRoot = "org.mpris.MediaPlayer2";
inline constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
inline constexpr const char* kTrackList = "org.mpris.MediaPlayer2.TrackList";
inline constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
}  // namespace mpris

class MprisModel {
public:
    // What the bus side should do after feeding something in.
    struct Wants {
        bool readTracks = false;  // Get Tracks afresh
        bool readPlayer = false;  // GetAll Player afresh
        bool lookAgain = false;   // introspect the player again (HasTrackList changed)
    };
    // A command as the player's method.
    struct Method {
        const char* interface = nullptr;
        const char* member = nullptr;
        std::string id;  // its one object-path argument, or empty
        // Set(Player, "Volume", volume): the level it comes to, 0..100.
        bool setsVolume = false;
        double volume = 0;
        int32 level = -1;
    };

    // From introspection: whether the object serves the TrackList interface.
    void SetTrackList(bool has);
    bool HasTrackList() const { return fTrackList; }

    // GetAll(Player), or the changed part of PropertiesChanged(Player).
    Wants PlayerProperties(const MprisValue& properties);
    // Any signal from the player's object; arguments as ReadMprisArguments
    // gives them.
    Wants Signal(std::string_view interface, std::string_view member, const MprisValue& arguments);
    // The value of Get(TrackList, Tracks).
    void TracksRead(const MprisValue& tracks);

    // The ids of the next GetTracksMetadata, or none.
    std::vector<std::string> NextSlice(size_t most);
    // Its outcome: B_OK with the reply's arguments; B_TIMED_OUT (read again
    // later); anything else refuses the whole slice, which is split until
    // the id the player does not know is alone and dropped.
    void SliceAnswered(const std::vector<std::string>& ids, status_t outcome,
        const MprisValue& arguments);
    bool SlicesPending() const;
    MprisQueue& Queue() { return fQueue; }
    const MprisQueue& Queue() const { return fQueue; }

    // The rows to show and which of them is current (-1: none); rows are
    // rebuilt only when something changed.
    std::shared_ptr<const MprisRows> Rows();
    int32 CurrentRow() const;
    const std::string& CurrentTitle() const { return fCurrentTitle; }

    // B_OK with *method, or why the player cannot do it: B_NOT_ALLOWED for
    // what it says it cannot do (and remove without a track list, and a
    // volume it does not tell), B_BAD_INDEX for no such row or no current
    // track. A volume change is taken as done from here on (a mute puts
    // the level aside).
    status_t Resolve(const MpdCommand& command, Method* method);

private:
    struct Capabilities {
        bool control = false, previous = false, play = false, pause = false, next = false;
    };

    Wants TrackListSignal(std::string_view member, const MprisValue& arguments);
    status_t ResolveTransport(Transport transport, Method* method) const;
    status_t ResolveVolume(const MpdCommand& command, Method* method);
    bool Listed(const std::string& id) const;

    bool fTrackList = false;
    Capabilities fCan;
    bool fHasVolume = false;
    VolumeLevel fVolume { 0 };
    std::string fCurrentId;
    std::string fCurrentTitle;  // empty: no current track
    MprisQueue fQueue;
    std::deque<std::vector<std::string>> fSplitSlices;
    std::shared_ptr<const MprisRows> fRows = std::make_shared<const MprisRows>();
    bool fCurrentChanged = true;
};

}  // namespace player
