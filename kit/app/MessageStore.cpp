// How a BMessage keeps its fields: packed values, and cleared fields and
// specifiers kept for the next use of the same message. What is kept is
// bounded (a few small fields), so a message that once held a large frame
// gives that memory back when it is emptied.
#include "internal/MessageCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kit {

namespace {

// What an emptied message keeps for reuse.
constexpr size_t kKeptBufferBytes = 4096;
constexpr size_t kKeptStarts = 64;
constexpr size_t kKeptFields = 8;
constexpr size_t kKeptSpecifiers = 4;
// What the allocator adds to every block it hands out (glibc: a size word,
// rounded to 16 bytes).
constexpr size_t kAllocationOverhead = 16;

size_t Allocated(size_t bytes)
{
    return bytes == 0 ? 0 : bytes + kAllocationOverhead;
}

template <typename Vector>
size_t VectorCost(const Vector& vector)
{
    return Allocated(vector.capacity() * sizeof(typename Vector::value_type));
}

}  // namespace

size_t FixedValueSize(type_code type)
{
    switch (type) {
    case B_BOOL_TYPE: return 1;
    case B_INT32_TYPE: return 4;
    case B_FLOAT_TYPE: return 4;
    case B_INT64_TYPE: return 8;
    case B_DOUBLE_TYPE: return 8;
    default: return 0;
    }
}

bool IsKnownFieldType(type_code type)
{
    return FixedValueSize(type) != 0 || type == B_STRING_TYPE || type == B_MESSAGE_TYPE;
}

void ValueStore::Grow(size_t capacity, bool keepOld)
{
    auto bytes = std::make_unique<char[]>(capacity);
    if (fUsed > 0)
        std::memcpy(bytes.get(), fBytes.get(), fUsed);
    // Strings handed out point into the old buffer: it stays until Clear.
    if (keepOld && fCount > 0) {
        fRetired.push_back(std::move(fBytes));
        fRetiredBytes += fCapacity;
    }
    fBytes = std::move(bytes);
    fCapacity = capacity;
}

char* ValueStore::Room(size_t bytes, bool keepOld)
{
    if (fCapacity - fUsed < bytes)
        Grow(std::max({fUsed + bytes, fCapacity * 2, size_t(16)}), keepOld);
    return fBytes.get() + fUsed;
}

void ValueStore::AppendFixed(const void* value, size_t size)
{
    std::memcpy(Room(size, false), value, size);
    fUsed += size;
    fCount++;
}

char* ValueStore::Extend(size_t bytes, uint32 values)
{
    if (fCapacity - fUsed < bytes)
        Grow(fUsed + bytes, false);
    char* at = fBytes.get() + fUsed;
    fUsed += bytes;
    fCount += values;
    return at;
}

bool ValueStore::AddString(const char* text, size_t length)
{
    if (length >= std::numeric_limits<uint32>::max() - fUsed)
        return false;
    if (fCount > 0)
        fStarts.push_back(uint32(fUsed));
    // text may be one of this field's own values: Room keeps it alive.
    char* at = Room(length + 1, true);
    std::memcpy(at, text, length);
    at[length] = '\0';
    fUsed += length + 1;
    fCount++;
    return true;
}

void ValueStore::ReserveStrings(size_t bytes, uint32 values)
{
    if (fCapacity - fUsed < bytes)
        Grow(fUsed + bytes, true);
    fStarts.reserve(fStarts.size() + values);
}

void ValueStore::CopyFrom(const ValueStore& other)
{
    Clear();
    if (other.fUsed > fCapacity)
        Grow(other.fUsed, false);
    if (other.fUsed > 0)
        std::memcpy(fBytes.get(), other.fBytes.get(), other.fUsed);
    fUsed = other.fUsed;
    fCount = other.fCount;
    fStarts = other.fStarts;
}

void ValueStore::Clear()
{
    fUsed = 0;
    fCount = 0;
    fStarts.clear();
    if (fStarts.capacity() > kKeptStarts)
        std::vector<uint32>().swap(fStarts);
    fRetired.clear();
    fRetired.shrink_to_fit();
    fRetiredBytes = 0;
    if (fCapacity > kKeptBufferBytes) {
        fBytes.reset();
        fCapacity = 0;
    }
}

size_t ValueStore::Cost() const
{
    return Allocated(fCapacity) + VectorCost(fStarts) + VectorCost(fRetired) + fRetiredBytes
        + fRetired.size() * kAllocationOverhead;
}

int32 MessageField::Count() const
{
    return type == B_MESSAGE_TYPE ? int32(messages.size()) : int32(values.Count());
}

void MessageField::Clear()
{
    name.clear();
    type = 0;
    values.Clear();
    messages.clear();
    messages.shrink_to_fit();
}

size_t MessageField::Cost() const
{
    size_t cost = values.Cost() + VectorCost(messages);
    if (name.capacity() > 15)   // past the string's own inline buffer
        cost += Allocated(name.capacity() + 1);
    for (const auto& nested : messages)
        cost += MessageCost(*nested);
    return cost;
}

size_t MessageCost(const BMessage& message)
{
    return Allocated(sizeof(BMessage)) + MessageCodec::ImplOf(message).Cost();
}

}  // namespace kit

using kit::MessageField;

MessageField* BMessage::Impl::Find(std::string_view name)
{
    for (MessageField& field : Fields()) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

const MessageField* BMessage::Impl::Find(std::string_view name) const
{
    return const_cast<Impl*>(this)->Find(name);
}

MessageField& BMessage::Impl::NewField(std::string_view name, type_code type)
{
    if (fieldCount == fieldStore.size()) {
        if (fieldStore.empty())
            fieldStore.reserve(4);   // most messages have a few fields
        fieldStore.emplace_back();
    }
    MessageField& field = fieldStore[fieldCount++];
    field.name.assign(name);
    field.type = type;
    return field;
}

void BMessage::Impl::RemoveField(size_t index)
{
    fieldStore[index].Clear();
    std::rotate(fieldStore.begin() + ptrdiff_t(index), fieldStore.begin() + ptrdiff_t(index) + 1,
        fieldStore.begin() + ptrdiff_t(fieldCount));
    fieldCount--;
}

BMessage& BMessage::Impl::NewSpecifier(uint32 command)
{
    if (specifierCount == specifierStore.size()) {
        if (specifierStore.empty())
            specifierStore.reserve(2);   // requests carry one or two
        specifierStore.push_back(std::make_unique<BMessage>());
    }
    BMessage& specifier = *specifierStore[specifierCount++];
    specifier.what = command;
    currentSpecifier = int32(specifierCount) - 1;
    return specifier;
}

void BMessage::Impl::Clear()
{
    for (MessageField& field : Fields())
        field.Clear();
    fieldCount = 0;
    if (fieldStore.size() > kit::kKeptFields) {
        fieldStore.erase(fieldStore.begin() + kit::kKeptFields, fieldStore.end());
        fieldStore.shrink_to_fit();
    }
    for (size_t i = 0; i < specifierCount; i++) {
        specifierStore[i]->fImpl->Clear();
        specifierStore[i]->what = 0;
    }
    specifierCount = 0;
    if (specifierStore.size() > kit::kKeptSpecifiers) {
        specifierStore.erase(specifierStore.begin() + kit::kKeptSpecifiers, specifierStore.end());
        specifierStore.shrink_to_fit();
    }
    currentSpecifier = -1;
}

void BMessage::Impl::CopyContentFrom(const Impl& other)
{
    Clear();
    for (const MessageField& field : other.Fields()) {
        MessageField& copy = NewField(field.name, field.type);
        copy.values.CopyFrom(field.values);
        copy.messages.reserve(field.messages.size());
        for (const auto& message : field.messages)
            copy.messages.push_back(std::make_unique<BMessage>(*message));
    }
    for (const auto& specifier : other.Specifiers()) {
        BMessage& copy = NewSpecifier(specifier->what);
        copy.fImpl->CopyContentFrom(*specifier->fImpl);
    }
    currentSpecifier = other.currentSpecifier;
    isReply = other.isReply;
}

size_t BMessage::Impl::Cost() const
{
    size_t cost = kit::Allocated(sizeof(Impl)) + kit::VectorCost(fieldStore) + kit::VectorCost(specifierStore);
    for (const MessageField& field : fieldStore)
        cost += field.Cost();
    for (const auto& specifier : specifierStore)
        cost += kit::MessageCost(*specifier);
    return cost;
}
