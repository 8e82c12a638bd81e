// The scripting specifier stack of a BMessage. The sender adds the most
// specific property first ("Entry" then "Playlist"); the receiver starts at
// the last one added, the outermost, and pops towards the first.
#include <Message.h>

#include "internal/MessageImpl.h"

status_t BMessage::AddSpecifier(const char* property)
{
    if (property == nullptr)
        return B_BAD_VALUE;
    BMessage specifier(B_DIRECT_SPECIFIER);
    specifier.AddString("property", property);
    return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const char* property, int32 index)
{
    if (property == nullptr)
        return B_BAD_VALUE;
    BMessage specifier(B_INDEX_SPECIFIER);
    specifier.AddString("property", property);
    specifier.AddInt32("index", index);
    return AddSpecifier(&specifier);
}

status_t BMessage::AddSpecifier(const BMessage* specifier)
{
    if (specifier == nullptr)
        return B_BAD_VALUE;
    fImpl->specifiers.push_back(std::make_unique<BMessage>(*specifier));
    fImpl->currentSpecifier = int32(fImpl->specifiers.size()) - 1;
    return B_OK;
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
