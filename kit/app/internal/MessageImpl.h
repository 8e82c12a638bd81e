// The inside of a BMessage, shared by the field code and the flattening
// code. Values live behind stable addresses (strings and nested messages are
// heap objects) so a pointer handed out by FindString stays valid while the
// field exists, even when more values are added to it.
#pragma once

#include <Message.h>

#include <memory>
#include <string>
#include <vector>

namespace kit {

// Bytes one value of a fixed-size type takes, or 0 for strings and messages.
size_t FixedValueSize(type_code type);
bool IsKnownFieldType(type_code type);

// String values with addresses that never move. Most fields hold one value,
// so the first lives inline and only later ones get a heap object each.
class StableStrings {
public:
    size_t size() const { return fCount; }
    bool empty() const { return fCount == 0; }
    const std::string& operator[](size_t index) const { return index == 0 ? fFirst : *fRest[index - 1]; }
    void Add(std::string value)
    {
        if (fCount == 0)
            fFirst = std::move(value);
        else
            fRest.push_back(std::make_unique<std::string>(std::move(value)));
        fCount++;
    }
    void Reserve(size_t count) { fRest.reserve(count > 0 ? count - 1 : 0); }

private:
    std::string fFirst;
    std::vector<std::unique_ptr<std::string>> fRest;
    size_t fCount = 0;
};

struct MessageField {
    std::string name;
    type_code type = 0;
    std::string fixed;      // packed fixed-size values (one fits without allocating)
    StableStrings strings;
    std::vector<std::unique_ptr<BMessage>> messages;

    int32 Count() const;
};

}  // namespace kit

struct BMessage::Impl {
    std::vector<std::unique_ptr<kit::MessageField>> fields;
    std::vector<std::unique_ptr<BMessage>> specifiers;
    int32 currentSpecifier = -1;
    std::shared_ptr<kit::ReplyPath> replyPath;
    bool isReply = false;

    kit::MessageField* Find(const char* name) const;
    void CopyContentFrom(const Impl& other);
};
