// An ordered list of untyped pointers. It owns the pointer array, never the
// items. Not thread-safe: one thread at a time.
#pragma once

#include <SupportDefs.h>

#include <vector>

class BList {
public:
    explicit BList(int32 blockSize = 20);
    BList(const BList&) = default;
    BList& operator=(const BList&) = default;
    virtual ~BList() = default;

    bool AddItem(void* item);               // appends
    bool AddItem(void* item, int32 index);  // inserts; false when index is out of 0..count
    bool AddList(const BList* list);        // appends every item of list, in order
    void* RemoveItem(int32 index);          // nullptr when out of range
    bool RemoveItem(void* item);
    void* ItemAt(int32 index) const;        // nullptr when out of range
    int32 IndexOf(const void* item) const;  // -1 when absent
    bool HasItem(const void* item) const;
    int32 CountItems() const;
    bool IsEmpty() const;
    void MakeEmpty();
    void** Items();

private:
    std::vector<void*> fItems;
    int32 fBlockSize;
};
