// A value a media player sent over D-Bus, copied out of its message into
// plain data: the mirror's decoding works on this, so it can be tested and
// fuzzed without a bus. A dictionary is an Array of DictEntry values, each
// with two items (key, value); a variant holds its one item.
//
// Plain data; any thread.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace player {

struct MprisValue {
    enum class Kind {
        Empty,
        String,
        ObjectPath,
        Integer,
        Real,
        Boolean,
        Array,
        DictEntry,
        Variant
    };
    Kind kind = Kind::Empty;
    std::string text;  // String, ObjectPath
    int64 integer = 0;
    double real = 0;
    bool boolean = false;
    std::vector<MprisValue> items;  // Array, DictEntry, Variant

    static MprisValue String(std::string text) { return Text(Kind::String, std::move(text)); }
    static MprisValue Path(std::string text) { return Text(Kind::ObjectPath, std::move(text)); }
    static MprisValue Bool(bool value);
    static MprisValue Int(int64 value);
    static MprisValue Real(double value);
    static MprisValue List(std::vector<MprisValue> items);
    static MprisValue Wrap(MprisValue inner);
    // An a{sv} dictionary from (key, value) pairs; each value is wrapped in a
    // variant, as players send them.
    static MprisValue Dict(std::vector<std::pair<std::string, MprisValue>> entries);

    // The inside of any number of variants around this value.
    const MprisValue& Unwrapped() const;
    // In a dictionary: the value (unwrapped) of the first entry whose key is
    // the string key, or nullptr.
    const MprisValue* Find(const std::string& key) const;
    // A String or ObjectPath's text, else nullptr.
    const std::string* AsText() const;

private:
    static MprisValue Text(Kind kind, std::string text);
};

// How much of a peer's message is copied, so a hostile reply costs bounded
// memory: a message needing more values, string bytes or depth than this is
// refused whole; an array's items past arrayItems are skipped unread (no
// list the mirror keeps is that long).
struct MprisBudget {
    size_t nodes = 500'000;      // values of any kind, nested ones included
    size_t bytes = 32u << 20;    // string bytes in all
    size_t arrayItems = 20'000;  // items kept of one array
    unsigned depth = 16;         // containers inside containers
};

}  // namespace player
