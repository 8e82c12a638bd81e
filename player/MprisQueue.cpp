#include "MprisQueue.h"

#include "MprisTitle.h"

#include <algorithm>
#include <utility>

namespace player {

namespace {

const std::string* IdText(const MprisValue& value)
{
    const std::string* text = value.Unwrapped().AsText();
    return text != nullptr && !text->empty() ? text : nullptr;
}

// Where a track announced after `after` goes: first for the "no track" id,
// at the end when after is empty or not listed.
std::vector<std::string>::iterator PlaceAfter(std::vector<std::string>& order,
    const std::string& after)
{
    if (after == kMprisNoTrack)
        return order.begin();
    const auto found = after.empty() ? order.end() : std::find(order.begin(), order.end(), after);
    return found == order.end() ? found : found + 1;
}

}  // namespace

void MprisQueue::SetTracks(const MprisValue& ids)
{
    Rebuild(ids, true);
}

void MprisQueue::Replace(const MprisValue& ids)
{
    Rebuild(ids, false);
}

void MprisQueue::Rebuild(const MprisValue& ids, bool keepAnnounced)
{
    // Anything but a list is no list of tracks, and changes nothing.
    const MprisValue& list = ids.Unwrapped();
    if (list.kind != MprisValue::Kind::Array)
        return;
    std::vector<std::string> order;
    std::unordered_map<std::string, Track> tracks;
    for (const MprisValue& item : list.items) {
        if (order.size() == kMostEntries)
            break;
        const std::string* id = IdText(item);
        if (id == nullptr || tracks.count(*id) != 0)
            continue;
        auto old = fTracks.find(*id);
        Track track = old != fTracks.end() ? std::move(old->second) : Track();
        track.announced = false;
        tracks.emplace(*id, std::move(track));
        order.push_back(*id);
    }
    // Announced ids the list does not have yet go back where their signal
    // put them, in the order they were listed.
    if (keepAnnounced) {
        for (const std::string& id : fOrder) {
            auto old = fTracks.find(id);
            if (old == fTracks.end() || !old->second.announced || tracks.count(id) != 0
                || order.size() == kMostEntries)
                continue;
            order.insert(PlaceAfter(order, old->second.after), id);
            tracks.emplace(id, std::move(old->second));
        }
    }
    fOrder = std::move(order);
    fTracks = std::move(tracks);
    fUnreadFrom = 0;
    Touch();
}

void MprisQueue::Added(const MprisValue& metadata, const MprisValue& after)
{
    // VLC sends a list of dictionaries (several additions in one signal)
    // where one dictionary belongs, and names one of the new ids as "after".
    const MprisValue& added = metadata.Unwrapped();
    const bool several = added.kind == MprisValue::Kind::Array && !added.items.empty()
        && added.items.front().Unwrapped().kind == MprisValue::Kind::Array;
    const std::string* afterId = IdText(after);
    std::string place = afterId != nullptr ? *afterId : std::string(kMprisNoTrack);
    if (several) {
        for (const MprisValue& item : added.items) {
            if (MprisTrackId(item) == place)
                place.clear();  // after itself: no place, so at the end
        }
        for (const MprisValue& item : added.items)
            place = AddOne(item, place);
        return;
    }
    if (MprisTrackId(added) == place)
        place.clear();
    AddOne(added, place);
}

// Puts one track after the id `after` (first for kMprisNoTrack, last when
// after is not listed); returns its id, for the next one to follow.
std::string MprisQueue::AddOne(const MprisValue& metadata, const std::string& after)
{
    const std::string id = MprisTrackId(metadata);
    if (id.empty() || Listed(id) || fOrder.size() == kMostEntries)
        return after;
    fOrder.insert(PlaceAfter(fOrder, after), id);
    Track& track = fTracks[id];
    track.announced = true;
    track.after = after;
    track.state = State::Known;
    track.title = MprisTrackTitle(metadata);
    track.provisional = MprisTitleIsProvisional(metadata);
    Touch();
    return id;
}

void MprisQueue::Removed(const MprisValue& id)
{
    if (const std::string* text = IdText(id))
        Erase(*text);
}

void MprisQueue::StoreMetadataList(const MprisValue& list)
{
    const MprisValue& items = list.Unwrapped();
    if (items.kind != MprisValue::Kind::Array)
        return;
    for (const MprisValue& metadata : items.items)
        StoreMetadata(MprisTrackId(metadata), metadata);
}

void MprisQueue::StoreMetadata(const std::string& id, const MprisValue& metadata)
{
    auto track = fTracks.find(id);
    if (track == fTracks.end())
        return;
    std::string title = MprisTrackTitle(metadata);
    const bool provisional = MprisTitleIsProvisional(metadata);
    if (track->second.provisional != provisional)
        fProvisional.reset();
    track->second.provisional = provisional;
    if (track->second.state == State::Known && track->second.title == title)
        return;
    track->second.state = State::Known;
    track->second.title = std::move(title);
    Touch();
}

void MprisQueue::Stale(const std::string& id)
{
    Erase(id);
}

void MprisQueue::Clear()
{
    if (fOrder.empty())
        return;
    fOrder.clear();
    fTracks.clear();
    fUnreadFrom = 0;
    Touch();
}

std::vector<std::string> MprisQueue::TakeUnread(size_t most)
{
    SkipRead();
    std::vector<std::string> ids;
    for (size_t at = fUnreadFrom; at < fOrder.size() && ids.size() < most; at++) {
        Track& track = fTracks.at(fOrder[at]);
        if (track.state != State::Unread)
            continue;
        track.state = State::Reading;
        ids.push_back(fOrder[at]);
    }
    return ids;
}

// Moves the hint past ids that are not unread; each id is passed over once
// between changes, so reading a long list slice by slice stays linear.
void MprisQueue::SkipRead() const
{
    while (fUnreadFrom < fOrder.size() && fTracks.at(fOrder[fUnreadFrom]).state != State::Unread)
        fUnreadFrom++;
}

void MprisQueue::Touch()
{
    fChanged = true;
    fProvisional.reset();
}

void MprisQueue::Unrequest(const std::vector<std::string>& ids)
{
    fUnreadFrom = 0;
    for (const std::string& id : ids) {
        auto track = fTracks.find(id);
        if (track != fTracks.end() && track->second.state == State::Reading)
            track->second.state = State::Unread;
    }
}

bool MprisQueue::HasUnread() const
{
    SkipRead();
    return fUnreadFrom < fOrder.size();
}

std::vector<std::string> MprisQueue::TakeProvisional(size_t most)
{
    std::vector<std::string> ids;
    for (const std::string& id : fOrder) {
        if (ids.size() == most)
            break;
        Track& track = fTracks[id];
        if (track.state != State::Known || !track.provisional || track.rechecks >= kMostRechecks)
            continue;
        track.rechecks++;
        ids.push_back(id);
    }
    fProvisional.reset();
    return ids;
}

bool MprisQueue::HasProvisional() const
{
    // Asked after every round of bus traffic: answered from the last count
    // until something changes.
    if (!fProvisional) {
        fProvisional = std::any_of(fTracks.begin(), fTracks.end(), [](const auto& entry) {
            const Track& track = entry.second;
            return track.state == State::Known && track.provisional
                && track.rechecks < kMostRechecks;
        });
    }
    return *fProvisional;
}

std::vector<std::string> MprisQueue::StillReading(const std::vector<std::string>& ids) const
{
    std::vector<std::string> reading;
    for (const std::string& id : ids) {
        auto track = fTracks.find(id);
        if (track != fTracks.end() && track->second.state == State::Reading)
            reading.push_back(id);
    }
    return reading;
}

MprisRows MprisQueue::Rows() const
{
    MprisRows rows;
    rows.reserve(fOrder.size());
    for (const std::string& id : fOrder) {
        const Track& track = fTracks.at(id);
        if (track.state == State::Known)
            rows.push_back({ id, track.title });
    }
    return rows;
}

bool MprisQueue::TakeChanged()
{
    return std::exchange(fChanged, false);
}

void MprisQueue::Erase(const std::string& id)
{
    if (fTracks.erase(id) == 0)
        return;
    const auto at = std::find(fOrder.begin(), fOrder.end(), id);
    fUnreadFrom = std::min(fUnreadFrom, size_t(at - fOrder.begin()));
    fOrder.erase(at);
    Touch();
}

}  // namespace player
