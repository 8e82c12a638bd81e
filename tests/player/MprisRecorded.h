// Replies and signals as media players sent them, rebuilt as decoded
// values for the mirror's tests and fuzzer: metadata dictionaries, id
// lists, and a player that answers GetTracksMetadata as VLC does (the
// whole call fails when one id is unknown).
#pragma once

#include "MprisModel.h"
#include "MprisValue.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace playertest {

using player::MprisValue;

// An a{sv} metadata dictionary; empty title or url: the key is left out.
MprisValue Metadata(const std::string& id, const std::string& title, const std::string& url = {});
MprisValue Ids(const std::vector<std::string>& ids);
// The arguments of a signal or reply.
MprisValue Arguments(std::vector<MprisValue> values);

// A player's side of GetTracksMetadata.
class RecordedTrackList {
public:
    void Add(const std::string& id, MprisValue metadata) { fTracks[id] = std::move(metadata); }
    void Forget(const std::string& id) { fTracks.erase(id); }
    // Answers every slice the model asks for until it asks no more; the
    // number of calls it took.
    size_t AnswerAll(player::MprisModel& model, size_t sliceIds = 4);

private:
    std::map<std::string, MprisValue> fTracks;
};

std::vector<std::string> Titles(const player::MprisRows& rows);

}  // namespace playertest
