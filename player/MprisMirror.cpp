/*
 * Keeps one immutable list of rows and the current title behind a mutex. Publish and Away replace
 * them under the lock, and readers copy out under the same lock, so a single call sees one state
 * or the next, never a mix. After Away, the row and title reads fail until the next Publish.
 */
#include "MprisMirror.h"

#include <utility>

namespace player {

// fRows is never null, here or after Publish or Away, so readers dereference it unchecked.
MprisMirror::MprisMirror() : fRows(std::make_shared<const MprisRows>())
{
}

status_t MprisMirror::Count(int32* count) const
{
    std::lock_guard lock(fLock);
    if (!fPresent)
        return B_NO_INIT;
    *count = int32(fRows->size());
    return B_OK;
}

status_t MprisMirror::Title(int32 index, std::string* title) const
{
    std::lock_guard lock(fLock);
    if (!fPresent)
        return B_NO_INIT;
    if (index < 0 || size_t(index) >= fRows->size())
        return B_BAD_INDEX;
    *title = (*fRows)[size_t(index)].title;
    return B_OK;
}

status_t MprisMirror::CurrentTitle(std::string* title) const
{
    std::lock_guard lock(fLock);
    if (!fPresent)
        return B_NO_INIT;
    if (fCurrentTitle.empty())
        return B_BAD_INDEX;
    *title = fCurrentTitle;
    return B_OK;
}

bool MprisMirror::Present() const
{
    std::lock_guard lock(fLock);
    return fPresent;
}

bool MprisMirror::AwayLine(std::string* line) const
{
    std::lock_guard lock(fLock);
    // The line from an earlier Away stays stored across Publish, so fPresent has to be tested too.
    if (fPresent || fAwayLine.empty())
        return false;
    *line = fAwayLine;
    return true;
}

void MprisMirror::Publish(std::shared_ptr<const MprisRows> rows, int32 current,
    std::string currentTitle)
{
    std::shared_ptr<const MprisRows> old;
    std::lock_guard lock(fLock);
    old = std::exchange(fRows, rows ? std::move(rows) : std::make_shared<const MprisRows>());
    fCurrent = current >= 0 && size_t(current) < fRows->size() ? current : -1;
    fCurrentTitle = std::move(currentTitle);
    fPresent = true;
    // The old rows may be the last reference; they are freed after unlocking.
}

void MprisMirror::Away(std::string line)
{
    // Declared ahead of the lock because locals are destroyed in reverse order: a long row list is
    // freed with readers already let in.
    std::shared_ptr<const MprisRows> old;
    std::lock_guard lock(fLock);
    old = std::exchange(fRows, std::make_shared<const MprisRows>());
    fCurrent = -1;
    fCurrentTitle.clear();
    fPresent = false;
    fAwayLine = std::move(line);
}

}  // namespace player
