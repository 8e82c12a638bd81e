// The inside of a BMessage, shared by the field code and the flattening
// code. Values are packed: the fixed-size values of a field side by side,
// its strings as NUL-terminated runs in one buffer. A message that is
// emptied keeps a few small fields and specifiers for reuse, so a request
// or reply rebuilt over and over allocates nothing once it has warmed up.
#pragma once

#include <Message.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// What the allocator adds to every block it hands out (glibc: a size word,
// rounded to 16 bytes), for the cost of what a message holds.
constexpr size_t kAllocationOverhead = 16;
inline size_t AllocatedBytes(size_t bytes)
{
    return bytes == 0 ? 0 : bytes + kAllocationOverhead;
}
template <typename Vector>
size_t VectorCost(const Vector& vector)
{
    return AllocatedBytes(vector.capacity() * sizeof(typename Vector::value_type));
}

// Bytes one value of a fixed-size type takes, or 0 for strings and messages.
size_t FixedValueSize(type_code type);
bool IsKnownFieldType(type_code type);

// The values of one field, packed in one buffer. Fixed-size values of up
// to 8 bytes in all live inside the object (a frame of many small fields
// costs no allocation per field). Strings always live in a heap buffer,
// each followed by a NUL, and a pointer handed out stays valid until the
// field is cleared: a buffer outgrown by more values is kept (retired),
// not freed. What only a field of several strings needs is held apart.
class ValueStore {
public:
    ValueStore() = default;
    ValueStore(const ValueStore&) = delete;  // CopyFrom says when
    ValueStore& operator=(const ValueStore&) = delete;
    ValueStore(ValueStore&& other) noexcept { *this = std::move(other); }
    ValueStore& operator=(ValueStore&& other) noexcept;

    uint32 Count() const { return fCount; }
    size_t Used() const { return fUsed; }
    const char* Data() const { return fHeap ? fHeap.get() : fInline; }

    // Fixed-size values.
    void AppendFixed(const void* value, size_t size);
    // Room for bytes more, taken from the buffer in one piece (the caller
    // fills it and counts the values it wrote).
    char* Extend(size_t bytes, uint32 values);

    // Strings. False when the field would pass 4 GiB.
    bool AddString(const char* text, size_t length);
    const char* StringAt(uint32 index) const { return fHeap.get() + Start(index); }
    size_t LengthAt(uint32 index) const { return End(index) - Start(index) - 1; }
    // Makes room for bytes of text and values strings in one buffer.
    void ReserveStrings(size_t bytes, uint32 values);

    void CopyFrom(const ValueStore& other, bool strings);
    // Forgets every value; keeps a buffer small enough to be worth keeping.
    void Clear();
    // Heap bytes held, roughly as the allocator counts them.
    size_t Cost() const;

private:
    static constexpr uint32 kInline = 8;
    struct Extra {
        std::vector<uint32> starts;                    // of each string after the first
        std::vector<std::unique_ptr<char[]>> retired;  // outgrown string buffers
        size_t retiredBytes = 0;
    };

    size_t Start(uint32 index) const { return index == 0 ? 0 : fExtra->starts[index - 1]; }
    size_t End(uint32 index) const { return index + 1 < fCount ? fExtra->starts[index] : fUsed; }
    char* Bytes() { return fHeap ? fHeap.get() : fInline; }
    Extra& ExtraOf();
    void Grow(size_t capacity, bool keepOld);

    std::unique_ptr<char[]> fHeap;
    std::unique_ptr<Extra> fExtra;
    uint32 fCapacity = kInline;  // of the buffer in use
    uint32 fUsed = 0;
    uint32 fCount = 0;
    char fInline[kInline];
};

struct MessageField {
    std::string name;
    type_code type = 0;
    ValueStore values;  // fixed-size values and strings
    std::vector<std::unique_ptr<BMessage>> messages;

    int32 Count() const;
    void Clear();
    size_t Cost() const;
};

// Heap bytes a message holds (fields, values, specifiers, nested messages).
size_t MessageCost(const BMessage& message);

}  // namespace kit

struct BMessage::Impl {
    // Live fields first, then cleared ones kept for reuse.
    std::vector<kit::MessageField> fieldStore;
    size_t fieldCount = 0;
    // The same for specifiers.
    std::vector<std::unique_ptr<BMessage>> specifierStore;
    size_t specifierCount = 0;
    int32 currentSpecifier = -1;
    std::shared_ptr<kit::ReplyPath> replyPath;
    bool isReply = false;

    std::span<kit::MessageField> Fields() { return { fieldStore.data(), fieldCount }; }
    std::span<const kit::MessageField> Fields() const { return { fieldStore.data(), fieldCount }; }
    std::span<const std::unique_ptr<BMessage>> Specifiers() const
    {
        return { specifierStore.data(), specifierCount };
    }

    kit::MessageField* Find(std::string_view name);
    const kit::MessageField* Find(std::string_view name) const;
    // A new, empty field (a kept one when there is one). Invalidates field
    // pointers, not string pointers.
    kit::MessageField& NewField(std::string_view name, type_code type);
    void RemoveField(size_t index);
    // A new, empty specifier with the given what, pushed on the stack.
    BMessage& NewSpecifier(uint32 what);
    // Removes every field and specifier.
    void Clear();
    void CopyContentFrom(const Impl& other);
    size_t Cost() const;
};
