/*
 * Builds and reads the tree that holds a decoded D-Bus value. Containers keep their children in
 * items: a Variant has one, a DictEntry a key and a value, and a dictionary is an Array of
 * DictEntry. The readers return pointers or references into the tree, valid only while it lives
 * unchanged.
 */
#include "MprisValue.h"

namespace player {

MprisValue MprisValue::Text(Kind kind, std::string text)
{
    MprisValue value;
    value.kind = kind;
    value.text = std::move(text);
    return value;
}

MprisValue MprisValue::Bool(bool boolean)
{
    MprisValue value;
    value.kind = Kind::Boolean;
    value.boolean = boolean;
    return value;
}

MprisValue MprisValue::Int(int64 integer)
{
    MprisValue value;
    value.kind = Kind::Integer;
    value.integer = integer;
    return value;
}

MprisValue MprisValue::Real(double real)
{
    MprisValue value;
    value.kind = Kind::Real;
    value.real = real;
    return value;
}

MprisValue MprisValue::List(std::vector<MprisValue> items)
{
    MprisValue value;
    value.kind = Kind::Array;
    value.items = std::move(items);
    return value;
}

MprisValue MprisValue::Wrap(MprisValue inner)
{
    MprisValue value;
    value.kind = Kind::Variant;
    value.items.push_back(std::move(inner));
    return value;
}

MprisValue MprisValue::Dict(std::vector<std::pair<std::string, MprisValue>> entries)
{
    MprisValue dict;
    dict.kind = Kind::Array;
    // Keys go in plain and values wrapped in a Variant, the a{sv} shape. Find unwraps both, so
    // callers never see the wrapper.
    for (auto& [key, inner] : entries) {
        MprisValue entry;
        entry.kind = Kind::DictEntry;
        entry.items.push_back(String(key));
        entry.items.push_back(Wrap(std::move(inner)));
        dict.items.push_back(std::move(entry));
    }
    return dict;
}

const MprisValue& MprisValue::Unwrapped() const
{
    const MprisValue* value = this;
    // Goes through nested variants. One without exactly one item is returned as it is, so front()
    // is never called on an empty list.
    while (value->kind == Kind::Variant && value->items.size() == 1)
        value = &value->items.front();
    return *value;
}

const MprisValue* MprisValue::Find(const std::string& key) const
{
    const MprisValue& dict = Unwrapped();
    if (dict.kind != Kind::Array)
        return nullptr;
    for (const MprisValue& entry : dict.items) {
        // Malformed entries are passed over rather than ending the search. If a key is repeated,
        // the first match wins.
        if (entry.kind != Kind::DictEntry || entry.items.size() != 2)
            continue;
        const std::string* name = entry.items[0].Unwrapped().AsText();
        if (name != nullptr && *name == key)
            return &entry.items[1].Unwrapped();
    }
    return nullptr;
}

const std::string* MprisValue::AsText() const
{
    return kind == Kind::String || kind == Kind::ObjectPath ? &text : nullptr;
}

}  // namespace player
