/*
 * Keeps the queue as a shared pointer to a constant list, which Publish replaces whole under the
 * lock, so a reader sees the old queue or the new one and never a mixture. A null pointer stands
 * for disconnected, and Disconnect and Away both get there through Publish. ApplyQueueChanges and
 * SongTitle take no lock, as they work only on what the caller passes in.
 */
#include "QueueMirror.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace player {

status_t QueueMirror::Count(int32* count) const
{
    std::lock_guard lock(fLock);
    if (!fTitles)
        return B_NO_INIT;
    *count = int32(fTitles->size());
    return B_OK;
}

status_t QueueMirror::Title(int32 index, std::string* title) const
{
    std::lock_guard lock(fLock);
    return TitleLocked(index, title);
}

status_t QueueMirror::CurrentTitle(std::string* title) const
{
    std::lock_guard lock(fLock);
    // With no current song fCurrent is -1, which comes back as B_BAD_INDEX while connected.
    return TitleLocked(fCurrent, title);
}

bool QueueMirror::Connected() const
{
    std::lock_guard lock(fLock);
    return fTitles != nullptr;
}

int32 QueueMirror::CurrentIndex() const
{
    std::lock_guard lock(fLock);
    return fCurrent;
}

void QueueMirror::Publish(std::shared_ptr<const TitleList> titles, int32 current)
{
    // Must stay above the lock: locals are destroyed in reverse order, so the mutex is released
    // before this reference goes.
    std::shared_ptr<const TitleList> old;
    std::lock_guard lock(fLock);
    old = std::exchange(fTitles, std::move(titles));
    fAwayLine.clear();
    // A current song beyond the mirrored part counts as none: position 5 in a list of 5 becomes
    // -1.
    fCurrent = fTitles && current >= 0 && size_t(current) < fTitles->size() ? current : -1;
    // The old list may be the last reference; it is freed after unlocking.
}

void QueueMirror::Disconnect()
{
    Publish(nullptr, -1);
}

void QueueMirror::Away(std::string line)
{
    // Publish takes fLock itself and clears fAwayLine, so it has to finish before the lock below
    // is taken and the new line stored.
    Publish(nullptr, -1);
    std::lock_guard lock(fLock);
    fAwayLine = std::move(line);
}

bool QueueMirror::AwayLine(std::string* line) const
{
    std::lock_guard lock(fLock);
    if (fTitles || fAwayLine.empty())
        return false;
    *line = fAwayLine;
    return true;
}

status_t QueueMirror::TitleLocked(int32 index, std::string* title) const
{
    if (!fTitles)
        return B_NO_INIT;
    if (index < 0 || size_t(index) >= fTitles->size())
        return B_BAD_INDEX;
    *title = (*fTitles)[size_t(index)];
    return B_OK;
}

void ApplyQueueChanges(TitleList* titles, unsigned newLength, std::vector<ChangedEntry> changed)
{
    const size_t length = std::min(newLength, kMaxQueueEntries);
    const size_t kept = std::min(titles->size(), length);
    std::vector<unsigned> added;
    for (const ChangedEntry& entry : changed) {
        if (entry.position >= kept && entry.position < length)
            added.push_back(entry.position);
    }
    // Sorting lets one pass find the first gap. With 3 titles, newLength 6 and changes at 1, 3 and
    // 5, kept is 3, position 3 raises reached to 4, and 5 stops the loop; 1 and 3 are written, 5
    // is dropped. A repeated position is below reached and adds nothing.
    std::sort(added.begin(), added.end());
    size_t reached = kept;
    for (const unsigned position : added) {
        if (position > reached)
            break;  // a gap: nothing past it was sent whole
        if (position == reached)
            reached++;
    }
    titles->resize(reached);
    for (ChangedEntry& entry : changed) {
        if (entry.position < reached)
            (*titles)[entry.position] = std::move(entry.title);
    }
}

std::string SongTitle(const char* titleTag, const char* uri)
{
    if (titleTag != nullptr && titleTag[0] != '\0')
        return titleTag;
    if (uri == nullptr)
        return {};
    const char* slash = std::strrchr(uri, '/');
    // A URI that ends in a slash has no last part, so it is returned whole.
    return slash != nullptr && slash[1] != '\0' ? slash + 1 : uri;
}

}  // namespace player
