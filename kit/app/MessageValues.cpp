// The packed values of one field (see ValueStore in MessageImpl.h).
#include "internal/MessageImpl.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kit {

namespace {

// What a cleared field keeps for reuse.
constexpr size_t kKeptBufferBytes = 4096;
// Counted in entries, not bytes: 64 offsets of four bytes each.
constexpr size_t kKeptStarts = 64;
// The most bytes one field's values may take.
constexpr uint32 kMaxValueBytes = std::numeric_limits<uint32>::max() / 2;

}  // namespace

// Gives 0 for strings, messages and unknown types alike, so a caller that must tell these apart
// needs IsKnownFieldType.
size_t FixedValueSize(type_code type)
{
    switch (type) {
    case B_BOOL_TYPE:
        return 1;
    case B_INT32_TYPE:
        return 4;
    case B_FLOAT_TYPE:
        return 4;
    case B_INT64_TYPE:
        return 8;
    case B_DOUBLE_TYPE:
        return 8;
    default:
        return 0;
    }
}

bool IsKnownFieldType(type_code type)
{
    return FixedValueSize(type) != 0 || type == B_STRING_TYPE || type == B_MESSAGE_TYPE;
}

// The inline bytes are copied because they cannot change owner as the heap buffer does. Resetting
// other's capacity to kInline matches its lost heap buffer and leaves it empty but usable.
ValueStore& ValueStore::operator=(ValueStore&& other) noexcept
{
    if (this == &other)
        return *this;
    fHeap = std::move(other.fHeap);
    fExtra = std::move(other.fExtra);
    fCapacity = other.fCapacity;
    fUsed = other.fUsed;
    fCount = other.fCount;
    std::memcpy(fInline, other.fInline, kInline);
    other.fCapacity = kInline;
    other.fUsed = 0;
    other.fCount = 0;
    return *this;
}

ValueStore::Extra& ValueStore::ExtraOf()
{
    if (!fExtra)
        fExtra = std::make_unique<Extra>();
    return *fExtra;
}

// Both the size check and the allocation come before any member changes, so a throw leaves the
// stored values as they were.
void ValueStore::Grow(size_t capacity, bool keepOld)
{
    // Sizes are kept in 32 bits; no message the kit carries comes near.
    capacity = std::min(capacity, size_t(kMaxValueBytes));
    if (capacity < size_t(fUsed) + 1)
        throw std::length_error("message field too large");
    auto bytes = std::make_unique<char[]>(capacity);
    if (fUsed > 0)
        std::memcpy(bytes.get(), Data(), fUsed);
    // Strings handed out point into the old buffer: it stays until Clear.
    if (keepOld && fHeap && fCount > 0) {
        Extra& extra = ExtraOf();
        extra.retired.push_back(std::move(fHeap));
        // Still the old buffer's capacity here; fCapacity is overwritten below.
        extra.retiredBytes += fCapacity;
    }
    fHeap = std::move(bytes);
    fCapacity = uint32(capacity);
}

void ValueStore::AppendFixed(const void* value, size_t size)
{
    std::memcpy(Extend(size, 1), value, size);
}

char* ValueStore::Extend(size_t bytes, uint32 values)
{
    // Subtracting from the limit avoids the overflow that adding bytes to fUsed could cause.
    if (bytes > kMaxValueBytes - fUsed)
        throw std::length_error("message field too large");
    if (fCapacity - fUsed < bytes)
        Grow(std::max({ size_t(fUsed) + bytes, size_t(fCapacity) * 2, size_t(16) }), false);
    // Taken only after Grow, which may have replaced the buffer.
    char* at = Bytes() + fUsed;
    fUsed += uint32(bytes);
    fCount += values;
    return at;
}

// Strings go on the heap even when they would fit inline, since Grow can only retire a heap
// buffer.
bool ValueStore::AddString(const char* text, size_t length)
{
    if (length >= kMaxValueBytes - fUsed)
        return false;
    // text may be one of this field's own values: Grow keeps it alive.
    if (fCapacity - fUsed < length + 1 || !fHeap)
        Grow(std::max({ size_t(fUsed) + length + 1, size_t(fCapacity) * 2, size_t(16) }), true);
    // The first string starts at 0 and is not recorded. Adding "ab" and then "c" leaves starts
    // holding just 3, with fUsed at 5.
    if (fCount > 0)
        ExtraOf().starts.push_back(fUsed);
    char* at = fHeap.get() + fUsed;
    std::memcpy(at, text, length);
    at[length] = '\0';
    fUsed += uint32(length + 1);
    fCount++;
    return true;
}

// The byte count must include one NUL per string, or AddString may have to grow the buffer again.
void ValueStore::ReserveStrings(size_t bytes, uint32 values)
{
    if (fCapacity - fUsed < bytes || !fHeap)
        Grow(size_t(fUsed) + bytes, true);
    if (fCount + values > 1) {
        Extra& extra = ExtraOf();
        extra.starts.reserve(extra.starts.size() + values);
    }
}

// The offsets are relative to the buffer's start, so they stay valid in the copy. Retired buffers
// are not copied.
void ValueStore::CopyFrom(const ValueStore& other, bool strings)
{
    Clear();
    if (other.fUsed > fCapacity || (strings && !fHeap))
        Grow(std::max(other.fUsed, uint32(16)), false);
    if (other.fUsed > 0)
        std::memcpy(Bytes(), other.Data(), other.fUsed);
    fUsed = other.fUsed;
    fCount = other.fCount;
    if (other.fExtra && !other.fExtra->starts.empty())
        ExtraOf().starts = other.fExtra->starts;
}

// Ends the life of string pointers handed out earlier, as their bytes may be reused or freed.
void ValueStore::Clear()
{
    fUsed = 0;
    fCount = 0;
    if (fExtra) {
        fExtra->starts.clear();
        if (fExtra->starts.capacity() > kKeptStarts)
            std::vector<uint32>().swap(fExtra->starts);
        fExtra->retired.clear();
        fExtra->retired.shrink_to_fit();
        fExtra->retiredBytes = 0;
    }
    if (fHeap && fCapacity > kKeptBufferBytes) {
        fHeap.reset();
        // Must change together with fHeap, or later writes would overrun the inline buffer.
        fCapacity = kInline;
    }
}

// Counts heap memory only, including retired buffers, each with its own allocation overhead.
size_t ValueStore::Cost() const
{
    size_t cost = fHeap ? AllocatedBytes(fCapacity) : 0;
    if (fExtra) {
        cost += AllocatedBytes(sizeof(Extra)) + VectorCost(fExtra->starts)
            + VectorCost(fExtra->retired) + fExtra->retiredBytes
            + fExtra->retired.size() * kAllocationOverhead;
    }
    return cost;
}

}  // namespace kit
