// The scripting specifier stack of a BMessage. The sender adds the most
// specific property first ("Entry" then "Playlist"); the receiver starts at
// the last one added, the outermost, and pops towards the first.
#include <Message.h>

#include "internal/MessageCodec.h"

namespace {

// Specifiers are built in place: requests are made often, copies add up.
status_t Push(kit::MessageCodec::Impl& impl, std::unique_ptr<BMessage> specifier)
{
    if (impl.specifiers.empty())
        impl.specifiers.reserve(2);   // requests carry one or two
    impl.specifiers.push_back(std::move(specifier));
    impl.currentSpecifier = int32(impl.specifiers.size()) - 1;
    return B_OK;
}

}  // namespace

status_t BMessage::AddSpecifier(const char* property)
{
    if (property == nullptr)
        return B_BAD_VALUE;
    auto specifier = std::make_unique<BMessage>(B_DIRECT_SPECIFIER);
    specifier->AddString("property", property);
    return Push(*fImpl, std::move(specifier));
}

status_t BMessage::AddSpecifier(const char* property, int32 index)
{
    if (property == nullptr)
        return B_BAD_VALUE;
    auto specifier = std::make_unique<BMessage>(B_INDEX_SPECIFIER);
    specifier->AddString("property", property);
    specifier->AddInt32("index", index);
    return Push(*fImpl, std::move(specifier));
}

status_t BMessage::AddSpecifier(const BMessage* specifier)
{
    if (specifier == nullptr)
        return B_BAD_VALUE;
    return Push(*fImpl, std::make_unique<BMessage>(*specifier));
}

bool BMessage::HasSpecifiers() const
{
    return !fImpl->specifiers.empty();
}

int32 BMessage::CountSpecifiers() const
{
    return int32(fImpl->specifiers.size());
}

status_t BMessage::GetCurrentSpecifier(int32* index, BMessage* specifier, int32* form,
    const char** property) const
{
    int32 current = fImpl->currentSpecifier;
    if (index != nullptr)
        *index = current;
    if (current < 0 || current >= int32(fImpl->specifiers.size())) {
        if (index != nullptr)
            *index = -1;
        if (form != nullptr)
            *form = B_NO_SPECIFIER;
        if (property != nullptr)
            *property = nullptr;
        return B_BAD_INDEX;
    }
    const BMessage& found = *fImpl->specifiers[size_t(current)];
    if (specifier != nullptr)
        *specifier = found;
    if (form != nullptr)
        *form = int32(found.what);
    if (property != nullptr && found.FindString("property", property) != B_OK)
        *property = nullptr;
    return B_OK;
}

status_t BMessage::PopSpecifier()
{
    if (fImpl->currentSpecifier < 0)
        return B_BAD_INDEX;
    fImpl->currentSpecifier--;
    return B_OK;
}
