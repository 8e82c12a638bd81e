#include "QueueReader.h"

#include "MpdConnection.h"

#include <mpd/client.h>

#include <algorithm>
#include <cstring>

namespace player {

namespace {

// About what the song costs in MPD's answer: its tag lines, its file name
// and the fixed lines (Last-Modified, Format, Time, duration, Pos, Id...).
size_t AnswerBytes(const mpd_song* song)
{
    constexpr size_t kFixedLines = 160;
    size_t bytes = kFixedLines + std::strlen(mpd_song_get_uri(song));
    for (int type = 0; type < MPD_TAG_COUNT; type++) {
        const auto tag = static_cast<mpd_tag_type>(type);
        // The 3 stands for the ": " and the newline around each tag value.
        for (unsigned i = 0; const char* value = mpd_song_get_tag(song, tag, i); i++)
            bytes += std::strlen(mpd_tag_name(tag)) + std::strlen(value) + 3;
    }
    return bytes;
}

}  // namespace

bool QueueReader::ReadChanges(MpdConnection& connection, unsigned since, unsigned length,
    std::vector<ChangedEntry>* changed)
{
    for (unsigned start = 0; start < length;) {
        // The last block is cut to what remains, so end never passes length. Next must give at
        // least 1, or start would not advance.
        const unsigned end = start + unsigned(std::min<size_t>(fPlanner.Next(), length - start));
        if (!ReadBlock(connection, since, start, end, changed)) {
            if (!connection.Usable())
                fPlanner.Broke();
            return false;
        }
        start = end;
    }
    return true;
}

bool QueueReader::ReadBlock(MpdConnection& connection, unsigned since, unsigned start, unsigned end,
    std::vector<ChangedEntry>* changed)
{
    mpd_connection* c = connection.Get();
    if (!mpd_send_queue_changes_meta_range(c, since, start, end)) {
        connection.TakeError();
        return false;
    }
    // Every song received counts towards the answer's size, but only songs
    // in the range asked for are kept, and no more than it has positions,
    // so a peer that sends others or repeats one costs no memory.
    const size_t room = end - start;
    size_t kept = 0;
    size_t entries = 0;
    size_t bytes = 0;
    while (mpd_song* song = mpd_recv_song(c)) {
        entries++;
        bytes += AnswerBytes(song);
        const unsigned position = mpd_song_get_pos(song);
        if (position >= start && position < end && kept < room) {
            kept++;
            changed->push_back({ position,
                SongTitle(mpd_song_get_tag(song, MPD_TAG_TITLE, 0), mpd_song_get_uri(song)) });
        }
        mpd_song_free(song);
    }
    if (connection.TakeError() != B_OK)
        return false;
    if (!mpd_response_finish(c)) {
        connection.TakeError();
        return false;
    }
    fPlanner.Record(entries, bytes);
    return true;
}

}  // namespace player
