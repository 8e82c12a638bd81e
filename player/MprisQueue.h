// The MPRIS thread's picture of a player's track list: the ids in the
// player's order and the title of each, built from the Tracks property,
// GetTracksMetadata replies and the TrackList signals. Everything comes in
// as decoded values, so the whole of it runs without a bus.
//
// Players are loose here, and the list is kept whole through it: a Tracks
// read that lacks an id a TrackAdded announced keeps that id where the
// signal put it (VLC's Tracks lags behind AddTrack); ids the player called
// unknown leave the list; repeated ids are listed once; the list holds at
// most kMostEntries ids, and only ids it lists keep a title, so memory is
// bounded whatever a peer sends. An id shows as a row once its title is in.
//
// One thread (the MPRIS thread) at a time.
#pragma once

#include "MprisValue.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace player {

struct MprisRow {
    std::string id;
    std::string title;
};
using MprisRows = std::vector<MprisRow>;

// The "no track" id: TrackAdded after it puts the track first.
constexpr const char* kMprisNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

class MprisQueue {
public:
    static constexpr size_t kMostEntries = 16384;

    // The Tracks property (ao) as read, or as PropertiesChanged carried it.
    void SetTracks(const MprisValue& ids);
    // TrackListReplaced: the new list, with nothing kept from earlier signals.
    void Replace(const MprisValue& ids);
    // TrackAdded(metadata, after); metadata may also be a list of them.
    void Added(const MprisValue& metadata, const MprisValue& after);
    // TrackRemoved(id).
    void Removed(const MprisValue& id);
    // A GetTracksMetadata reply (aa{sv}): titles for the ids it names.
    void StoreMetadataList(const MprisValue& list);
    // TrackMetadataChanged(id, metadata), or one dictionary naming its id.
    void StoreMetadata(const std::string& id, const MprisValue& metadata);
    // An id the player said it does not know.
    void Stale(const std::string& id);
    void Clear();

    // Up to most ids with no title that no call reads yet; from now on they
    // count as being read.
    std::vector<std::string> TakeUnread(size_t most);
    // Ids whose read ended without an answer, to be read again.
    void Unrequest(const std::vector<std::string>& ids);
    bool HasUnread() const;
    // Up to most ids whose title is a stand-in (see MprisTitleIsProvisional)
    // and that were asked about fewer than kMostRechecks times; each is
    // counted as asked once more. Their rows stay meanwhile.
    std::vector<std::string> TakeProvisional(size_t most);
    bool HasProvisional() const;
    static constexpr unsigned kMostRechecks = 5;
    // Those of ids still listed and being read.
    std::vector<std::string> StillReading(const std::vector<std::string>& ids) const;

    // The ids with a title, in the player's order.
    MprisRows Rows() const;
    size_t Size() const { return fOrder.size(); }
    bool Contains(const std::string& id) const { return Listed(id); }
    // Whether the rows may have changed since the last TakeChanged.
    bool TakeChanged();

private:
    enum class State { Unread, Reading, Known };
    struct Track {
        State state = State::Unread;
        std::string title;
        bool provisional = false;  // the title stands in for one not read yet
        unsigned rechecks = 0;
        bool announced = false;  // from TrackAdded, not yet in a Tracks read
        std::string after;       // where TrackAdded put it; empty: at the end
    };

    void Rebuild(const MprisValue& ids, bool keepAnnounced);
    bool Listed(const std::string& id) const { return fTracks.count(id) != 0; }
    void Erase(const std::string& id);
    void SkipRead() const;
    void Touch();
    std::string AddOne(const MprisValue& metadata, const std::string& after);

    std::vector<std::string> fOrder;
    std::unordered_map<std::string, Track> fTracks;  // exactly the ids in fOrder
    bool fChanged = true;
    mutable size_t fUnreadFrom = 0;            // no unread id before this position
    mutable std::optional<bool> fProvisional;  // HasProvisional, until a change
};

}  // namespace player
