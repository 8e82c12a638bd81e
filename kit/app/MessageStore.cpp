// How a BMessage keeps its fields: packed values, and cleared fields and
// specifiers kept for the next use of the same message. What is kept is
// bounded (a few small fields), so a message that once held a large frame
// gives that memory back when it is emptied.
#include "internal/MessageCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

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
// The most bytes one field's values may take.
constexpr uint32 kMaxValueBytes = std::numeric_limits<uint32>::max() / 2;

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
    if (bytes > kMaxValueBytes - fUsed)
        throw std::length_error("message field too large");
    if (fCapacity - fUsed < bytes)
        Grow(std::max({size_t(fUsed) + bytes, size_t(fCapacity) * 2, size_t(16)}), false);
    char* at = Bytes() + fUsed;
    fUsed += uint32(bytes);
    fCount += values;
    return at;
}

bool ValueStore::AddString(const char* text, size_t length)
{
    if (length >= kMaxValueBytes - fUsed)
        return false;
    // text may be one of this field's own values: Grow keeps it alive.
    if (fCapacity - fUsed < length + 1 || !fHeap)
        Grow(std::max({size_t(fUsed) + length + 1, size_t(fCapacity) * 2, size_t(16)}), true);
    if (fCount > 0)
        ExtraOf().starts.push_back(fUsed);
    char* at = fHeap.get() + fUsed;
    std::memcpy(at, text, length);
    at[length] = '\0';
    fUsed += uint32(length + 1);
    fCount++;
    return true;
}

void ValueStore::ReserveStrings(size_t bytes, uint32 values)
{
    if (fCapacity - fUsed < bytes || !fHeap)
        Grow(size_t(fUsed) + bytes, true);
    if (fCount + values > 1) {
        Extra& extra = ExtraOf();
        extra.starts.reserve(extra.starts.size() + values);
    }
}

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
        fCapacity = kInline;
    }
}

size_t ValueStore::Cost() const
{
    size_t cost = fHeap ? Allocated(fCapacity) : 0;
    if (fExtra) {
        cost += Allocated(sizeof(Extra)) + VectorCost(fExtra->starts) + VectorCost(fExtra->retired)
            + fExtra->retiredBytes + fExtra->retired.size() * kAllocationOverhead;
    }
    return cost;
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
        copy.values.CopyFrom(field.values, field.type == B_STRING_TYPE);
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
