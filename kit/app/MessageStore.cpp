// How a BMessage keeps its fields: cleared fields and specifiers are kept
// for the next use of the same message. What is kept is bounded (a few
// small fields), so a message that once held a large frame gives that
// memory back when it is emptied.
#include "internal/MessageCodec.h"

#include <algorithm>

namespace kit {

namespace {

// What an emptied message keeps for reuse.
constexpr size_t kKeptFields = 8;
constexpr size_t kKeptSpecifiers = 4;

}  // namespace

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
    if (name.capacity() > 15)  // past the string's own inline buffer
        cost += AllocatedBytes(name.capacity() + 1);
    for (const auto& nested : messages)
        cost += MessageCost(*nested);
    return cost;
}

size_t MessageCost(const BMessage& message)
{
    return AllocatedBytes(sizeof(BMessage)) + MessageCodec::ImplOf(message).Cost();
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
            fieldStore.reserve(4);  // most messages have a few fields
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
            specifierStore.reserve(2);  // requests carry one or two
        specifierStore.push_back(std::make_unique<BMessage>());
    }
    BMessage& specifier = *specifierStore[specifierCount++];
    specifier.what = command;
    currentSpecifier = int32(specifierCount) - 1;
    return specifier;
}

void BMessage::Impl::Clear()
{
    // A request or reply is emptied again before every use (and by the
    // decoder): one that holds nothing costs next to nothing.
    if (fieldCount == 0 && specifierCount == 0 && fieldStore.size() <= kit::kKeptFields
        && specifierStore.size() <= kit::kKeptSpecifiers) {
        currentSpecifier = -1;
        return;
    }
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
    size_t cost = kit::AllocatedBytes(sizeof(Impl)) + kit::VectorCost(fieldStore)
        + kit::VectorCost(specifierStore);
    for (const MessageField& field : fieldStore)
        cost += field.Cost();
    for (const auto& specifier : specifierStore)
        cost += kit::MessageCost(*specifier);
    return cost;
}
