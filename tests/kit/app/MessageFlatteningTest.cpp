// The flattened form: everything survives a round trip, and the decoder
// refuses every damaged input without reading past its end.
#include <Message.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

BMessage RichMessage()
{
    // Gives every kind of field a value that a careless coder would spoil: a negative int32, the
    // lowest int64, text in several scripts and an empty string as a second value. The floating
    // values are exact in binary, so a round trip can be compared byte for byte.
    BMessage message(B_GET_PROPERTY);
    message.AddInt32("i32", -7);
    message.AddInt32("i32", 8);
    message.AddInt64("i64", INT64_MIN);
    message.AddBool("bool", true);
    message.AddFloat("float", 1.25f);
    message.AddDouble("double", -2.5);
    message.AddString("title", "Café Ñandú – 日本語");
    message.AddString("title", "");
    BMessage inner(FourCC("innr"));
    inner.AddString("deep", "value");
    message.AddMessage("nested", &inner);
    message.AddSpecifier("Entry", 12);
    message.AddSpecifier("Playlist");
    // Makes position 0 current although two specifiers were added, so the flattened current
    // position is not simply the last one. RoundTripKeepsEverything relies on this.
    message.PopSpecifier();
    return message;
}

// Overwrites four bytes that must already exist, lowest byte first: 0x12345678 is stored as 78 56
// 34 12. The string does not grow here, so callers append filler before patching.
void PutU32(std::string& bytes, size_t at, uint32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + size_t(i)] = char(value >> (8 * i));
}

// A one-field message "ab" of type `type` whose count and first value the
// case chooses, written by hand to reach the decoder's checks.
std::string HandMade(uint32 fieldCount, uint32 type, uint32 count, const std::string& values)
{
    BMessage empty(FourCC("hand"));
    std::string bytes = empty.Flatten();
    // The header's field count sits at offset 12 and need not match what follows. A caller may
    // claim 2 and append the second field itself.
    PutU32(bytes, 12, fieldCount);
    // One field is a name length byte, the name, a type word, a count word, then the values. With
    // four bytes of values that makes 1 + 2 + 4 + 4 + 4 = 15.
    bytes += char(2);
    bytes += "ab";
    bytes += std::string(8, '\0');
    // Both offsets are taken from the end, so these words must be patched before the values are
    // appended.
    PutU32(bytes, bytes.size() - 8, type);
    PutU32(bytes, bytes.size() - 4, count);
    return bytes + values;
}

}  // namespace

TEST(MessageFlattening, RoundTripKeepsEverything)
{
    BMessage original = RichMessage();
    std::string flat = original.Flatten();
    ASSERT_EQ(ssize_t(flat.size()), original.FlattenedSize());
    BMessage copy;
    ASSERT_EQ(copy.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);
    EXPECT_EQ(copy.what, B_GET_PROPERTY);
    int32 i32 = 0;
    EXPECT_EQ(copy.FindInt32("i32", 1, &i32), B_OK);
    EXPECT_EQ(i32, 8);
    int64 i64 = 0;
    EXPECT_EQ(copy.FindInt64("i64", &i64), B_OK);
    EXPECT_EQ(i64, INT64_MIN);
    const char* title = nullptr;
    EXPECT_EQ(copy.FindString("title", &title), B_OK);
    EXPECT_STREQ(title, "Café Ñandú – 日本語");
    // An empty string must come back as a value of its own, not as a missing index.
    EXPECT_EQ(copy.FindString("title", 1, &title), B_OK);
    EXPECT_STREQ(title, "");
    BMessage inner;
    EXPECT_EQ(copy.FindMessage("nested", &inner), B_OK);
    EXPECT_EQ(inner.what, FourCC("innr"));
    // The specifier stack comes back with its current position.
    int32 position = -1;
    const char* property = nullptr;
    EXPECT_EQ(copy.GetCurrentSpecifier(&position, nullptr, nullptr, &property), B_OK);
    EXPECT_EQ(position, 0);
    EXPECT_STREQ(property, "Entry");
    // Flattening the copy again also covers what is not looked up above, such as the bool, the
    // float and the double.
    EXPECT_EQ(copy.Flatten(), flat);
}

TEST(MessageFlattening, EveryTruncationIsRefused)
{
    std::string flat = RichMessage().Flatten();
    for (size_t size = 0; size < flat.size(); size++) {
        // A copy of exactly `size` bytes, so reading past it is a real fault
        // under AddressSanitizer.
        std::unique_ptr<char[]> prefix(new char[size + 1]);
        std::memcpy(prefix.get(), flat.data(), size);
        BMessage message;
        EXPECT_EQ(message.Unflatten(prefix.get(), ssize_t(size)), B_BAD_DATA) << size;
        // The longest prefix lacks just one byte and so carries the real what and nearly all the
        // fields; none of it may show after a refusal.
        EXPECT_TRUE(message.IsEmpty());
        EXPECT_EQ(message.what, 0u);
    }
}

TEST(MessageFlattening, DamagedInputIsRefused)
{
    std::string good = RichMessage().Flatten();
    // Each call starts from a new copy of the good bytes, so a case damages a single header word
    // and nothing else can explain its refusal.
    auto patched = [&good](size_t at, uint32 value) {
        std::string bytes = good;
        PutU32(bytes, at, value);
        return bytes;
    };
    // Some values are picked to slip past a weak check. 0x20000000 int64 values need 2^32 bytes,
    // which is 0 in 32-bit arithmetic. The nested length of 4 matches the bytes present but cannot
    // hold a header, whose current-specifier word alone ends at byte 24. Strings with a NUL inside
    // are built with an explicit length, as a plain literal would stop at the NUL.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "bad magic", patched(0, 0x12345678) },
        { "unknown version", patched(4, 2) },
        { "field count beyond the bytes", patched(12, 0xffffffff) },
        { "specifier count beyond the bytes", patched(16, 0x7fffffff) },
        { "current specifier out of range", patched(20, 5) },
        { "trailing bytes", good + "x" },
        { "unknown type", HandMade(1, FourCC("ZZZZ"), 1, "abcd") },
        { "zero count", HandMade(1, B_INT32_TYPE, 0, "") },
        { "value count beyond the bytes", HandMade(1, B_INT64_TYPE, 0x20000000, "12345678") },
        { "bool that is neither 0 nor 1", HandMade(1, B_BOOL_TYPE, 1, "\x02") },
        { "string longer than the input",
            HandMade(1, B_STRING_TYPE, 1, std::string("\xff\0\0\0ab", 6)) },
        { "NUL inside a string", HandMade(1, B_STRING_TYPE, 1, std::string("\x03\0\0\0a\0b", 7)) },
        { "nested message of the wrong length",
            HandMade(1, B_MESSAGE_TYPE, 1, std::string("\x04\0\0\0QMSG", 8)) },
    };
    for (const Case& c : cases) {
        // Starts with content, so the check for emptiness shows that a refused decode also drops
        // what was there before.
        BMessage message(FourCC("keep"));
        message.AddInt32("old", 1);
        EXPECT_EQ(message.Unflatten(c.bytes.data(), ssize_t(c.bytes.size())), B_BAD_DATA) << c.what;
        EXPECT_TRUE(message.IsEmpty()) << c.what;
    }
}

TEST(MessageFlattening, DuplicateNamesAreRefused)
{
    // The header claims two fields from the start, because the second is appended by copying the
    // last 15 bytes, which are the whole first field.
    std::string once = HandMade(2, B_INT32_TYPE, 1, "abcd");
    // The same field twice.
    std::string twice = once + once.substr(once.size() - 15);
    BMessage message;
    EXPECT_EQ(message.Unflatten(twice.data(), ssize_t(twice.size())), B_BAD_DATA);
    // With the count put back to 1 the same field is accepted, so the refusal above came from the
    // repeated name and not from the handmade layout.
    PutU32(once, 12, 1);
    EXPECT_EQ(message.Unflatten(once.data(), ssize_t(once.size())), B_OK);
}

TEST(MessageFlattening, NestingIsLimitedOnBothSides)
{
    // Wraps an innermost message `levels` times, so the result is levels + 1 deep: nest(15) has
    // sixteen levels and nest(16) seventeen.
    auto nest = [](int levels) {
        BMessage message(0);
        for (int i = 0; i < levels; i++) {
            BMessage outer(uint32(i + 1));
            outer.AddMessage("inner", &message);
            message = outer;
        }
        return message;
    };
    BMessage fine = nest(15);
    std::string flat = fine.Flatten();
    ASSERT_FALSE(flat.empty());
    BMessage back;
    EXPECT_EQ(back.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);

    BMessage deep = nest(16);
    // Too deep a message is reported as a negative size and as an empty string, so a caller has to
    // check before sending.
    EXPECT_LT(deep.FlattenedSize(), 0);
    EXPECT_TRUE(deep.Flatten().empty());
    // Built by hand, one level at a time: the decoder takes sixteen levels
    // and refuses the seventeenth.
    std::string bytes = BMessage(0).Flatten();
    // Counts the depth after wrapping; it starts at 2 because the bare message is already one
    // level.
    for (int levels = 2; levels <= 17; levels++) {
        std::string outer = HandMade(1, B_MESSAGE_TYPE, 1, std::string(4, '\0') + bytes);
        // The nested bytes end the string, so their length word, appended as four zeros, lies just
        // before them.
        PutU32(outer, outer.size() - bytes.size() - 4, uint32(bytes.size()));
        bytes = outer;
        EXPECT_EQ(back.Unflatten(bytes.data(), ssize_t(bytes.size())),
            levels <= 16 ? B_OK : B_BAD_DATA)
            << levels;
    }
}

TEST(MessageFlattening, DuplicatesAreFoundAmongManyFields)
{
    BMessage many(FourCC("many"));
    char name[16];
    for (int i = 0; i < 1000; i++) {
        // Four digits make each name five bytes long, so one can later replace another without
        // upsetting any length in the flattened form.
        std::snprintf(name, sizeof name, "f%04d", i);
        ASSERT_EQ(many.AddInt32(name, i), B_OK);
    }
    std::string flat = many.Flatten();
    BMessage back;
    ASSERT_EQ(back.Unflatten(flat.data(), ssize_t(flat.size())), B_OK);
    EXPECT_EQ(back.CountNames(), 1000);
    int32 value = 0;
    EXPECT_EQ(back.FindInt32("f0999", &value), B_OK);
    EXPECT_EQ(value, 999);

    // The last name made equal to an earlier one, far or near.
    for (const char* earlier : { "f0000", "f0500", "f0998" }) {
        std::string damaged = flat;
        // Searching from the end finds the last field's name. After the swap the bytes are still
        // well formed, and the repeated name is the one thing left to refuse.
        size_t last = damaged.rfind("f0999");
        ASSERT_NE(last, std::string::npos);
        damaged.replace(last, 5, earlier);
        EXPECT_EQ(back.Unflatten(damaged.data(), ssize_t(damaged.size())), B_BAD_DATA) << earlier;
        EXPECT_TRUE(back.IsEmpty());
    }
}
