// BList: a thin wrapper over a vector of pointers that keeps the classic
// bounds-checked interface (out-of-range indices give nullptr or false).
#include <List.h>

#include <algorithm>

// A block size of zero or less falls back to 20, so AddItem has a positive step to grow by.
BList::BList(int32 blockSize) : fBlockSize(blockSize > 0 ? blockSize : 20)
{
}

bool BList::AddItem(void* item)
{
    // Room is added in fixed steps of the block size: with 20, a full list of 40 items reserves
    // space for 60.
    if (fItems.size() == fItems.capacity())
        fItems.reserve(fItems.size() + size_t(fBlockSize));
    fItems.push_back(item);
    return true;
}

bool BList::AddItem(void* item, int32 index)
{
    // An index equal to the count is accepted and appends.
    if (index < 0 || index > CountItems())
        return false;
    fItems.insert(fItems.begin() + index, item);
    return true;
}

bool BList::AddList(const BList* list)
{
    if (list == nullptr)
        return false;
    // A vector may not be given a range of itself to insert, since growing moves the elements; the
    // copy makes [a, b] become [a, b, a, b].
    if (list == this) {
        std::vector<void*> copy = fItems;
        fItems.insert(fItems.end(), copy.begin(), copy.end());
    } else {
        fItems.insert(fItems.end(), list->fItems.begin(), list->fItems.end());
    }
    return true;
}

void* BList::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    void* item = fItems[size_t(index)];
    fItems.erase(fItems.begin() + index);
    return item;
}

bool BList::RemoveItem(void* item)
{
    // With duplicates only the first match goes; later ones stay in the list.
    int32 index = IndexOf(item);
    if (index < 0)
        return false;
    fItems.erase(fItems.begin() + index);
    return true;
}

void* BList::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fItems[size_t(index)];
}

int32 BList::IndexOf(const void* item) const
{
    auto found = std::find(fItems.begin(), fItems.end(), item);
    return found == fItems.end() ? -1 : int32(found - fItems.begin());
}

bool BList::HasItem(const void* item) const
{
    return IndexOf(item) >= 0;
}

int32 BList::CountItems() const
{
    return int32(fItems.size());
}

bool BList::IsEmpty() const
{
    return fItems.empty();
}

void BList::MakeEmpty()
{
    fItems.clear();
}

// The array belongs to the list, and adding items can move it, so the pointer must be fetched
// again after an AddItem or AddList.
void** BList::Items()
{
    return fItems.data();
}
