// The scripting specifier stack of a BMessage. The sender adds the most
// specific property first ("Entry" then "Playlist"); the receiver starts at
// the last one added, the outermost, and pops towards the first.
#include <Message.h>

#include "internal/MessageCodec.h"

// Specifiers are built in place, in storage the message keeps when it is
// emptied: requests are made often, copies and allocations add up.
status_t BMessage::AddSpecifier(const char* property)
{
    if (property == nullptr)
        return B_BAD_VALUE;
    return fImpl->NewSpecifier(B_DIRECT_SPECIFIER).AddString("property", property);
}

status_t BMessage::AddSpecifier(const char* property, int32 index)
{
    if (property == nullptr)
        return B_BAD_VALUE;
    BMessage& specifier = fImpl->NewSpecifier(B_INDEX_SPECIFIER);
    status_t status = specifier.AddString("property", property);
    return status == B_OK ? specifier.AddInt32("index", index) : status;
}

status_t BMessage::AddSpecifier(const BMessage* specifier)
{
    if (specifier == nullptr)
        return B_BAD_VALUE;
    BMessage copy(*specifier);  // the specifier may be one of this message's own
    BMessage& added = fImpl->NewSpecifier(copy.what);
    added = copy;
    return B_OK;
}

bool BMessage::HasSpecifiers() const
{
    return fImpl->specifierCount > 0;
}

int32 BMessage::CountSpecifiers() const
{
    return int32(fImpl->specifierCount);
}

status_t BMessage::GetCurrentSpecifier(int32* index, BMessage* specifier, int32* form,
    const char** property) const
{
    int32 current = fImpl->currentSpecifier;
    if (index != nullptr)
        *index = current;
    if (current < 0 || current >= int32(fImpl->specifierCount)) {
        if (index != nullptr)
            *index = -1;
        if (form != nullptr)
            *form = B_NO_SPECIFIER;
        if (property != nullptr)
            *property = nullptr;
        return B_BAD_INDEX;
    }
    const BMessage& found = *fImpl->specifierStore[size_t(current)];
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
