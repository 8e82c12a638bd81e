/*
 * Builds decoded MPRIS values by hand and plays the answering side of a track list, so the
 * mirror's model can be driven without a bus. The value builders nest: dictionaries go into a
 * list, and that list into the arguments of a reply. AnswerAll then feeds such replies to the
 * model slice by slice, and Titles reduces the resulting rows to something easy to compare.
 */
#include "MprisRecorded.h"

namespace playertest {

MprisValue Metadata(const std::string& id, const std::string& title, const std::string& url)
{
    std::vector<std::pair<std::string, MprisValue>> entries;
    entries.emplace_back("mpris:trackid", MprisValue::Path(id));
    if (!url.empty())
        entries.emplace_back("xesam:url", MprisValue::String(url));
    if (!title.empty())
        entries.emplace_back("xesam:title", MprisValue::String(title));
    entries.emplace_back("mpris:length", MprisValue::Int(30000000));
    return MprisValue::Dict(std::move(entries));
}

MprisValue Ids(const std::vector<std::string>& ids)
{
    std::vector<MprisValue> items;
    for (const std::string& id : ids)
        items.push_back(MprisValue::Path(id));
    return MprisValue::List(std::move(items));
}

MprisValue Arguments(std::vector<MprisValue> values)
{
    return MprisValue::List(std::move(values));
}

size_t RecordedTrackList::AnswerAll(player::MprisModel& model, size_t sliceIds)
{
    size_t calls = 0;
    for (std::vector<std::string> ids = model.NextSlice(sliceIds); !ids.empty();
         ids = model.NextSlice(sliceIds)) {
        calls++;
        std::vector<MprisValue> found;
        bool known = true;
        for (const std::string& id : ids) {
            auto track = fTracks.find(id);
            known = known && track != fTracks.end();
            if (track != fTracks.end())
                found.push_back(track->second);
        }
        // One unknown id fails its whole slice: asked for a, b and c without b, the model gets
        // B_NOT_ALLOWED and no metadata for a or c.
        if (known)
            model.SliceAnswered(ids, B_OK, Arguments({ MprisValue::List(std::move(found)) }));
        else
            model.SliceAnswered(ids, B_NOT_ALLOWED, Arguments({}));
    }
    return calls;
}

std::vector<std::string> Titles(const player::MprisRows& rows)
{
    std::vector<std::string> titles;
    for (const player::MprisRow& row : rows)
        titles.push_back(row.title);
    return titles;
}

}  // namespace playertest
